// Qt's font set-up keeps fontconfig's caches for the life of the process,
// and on a real X server (the screen tests) its platform integration keeps
// D-Bus's connection buffers the same way; the leak checker is told not to
// count them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus-1\n";
}
