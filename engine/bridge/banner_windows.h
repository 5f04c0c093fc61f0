// Small desktop routines of the banner program: whether a program runs, and
// opening a document or address with the desktop's own handler.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server (through the drivers it registers).
// The routines keep no state; the program look-up and the opening of a document
// start outside programs through foundation/process.
#pragma once

// 1 when the executable name of a running process contains the text, ignoring
// case; 0 otherwise, also when no process list can be read.
int WindowsProcessRunning(const char* executable_name);
// Asks the desktop to open the document or address with its usual program
// (xdg-open, without a shell). Only an http or https address, or an absolute
// path (under the system's root, see platform/paths.h) of an existing
// regular file: anything else - another scheme, a relative path, a ".."
// component, a control character, a text that would read as an option - is
// refused and logged, and so is a start that failed.
void WindowsOpenDocument(const char* path_or_address);
