// The one logging routine of the library.
#pragma once

// kind: 1 function entry, 4 function return, 3 message; flag: for kind 1 the
// closing of the argument list, otherwise a level number that is carried only.
int log_printf(int kind, int flag, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
