// Qt's font set-up keeps fontconfig's caches for the life of the process;
// the leak checker is told not to count them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
