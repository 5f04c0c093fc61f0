#include "foundation/log.h"

#include <cstdarg>
#include <cstdio>

// Minimal form until the full logging module lands: the line goes to standard error.
int log_printf(int kind, int flag, const char* function, const char* format, ...) {
    char message[20000];
    va_list ap;
    va_start(ap, format);
    vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (function && *function)
        std::fprintf(stderr, "%s %s\n", function, message);
    else
        std::fprintf(stderr, "%s\n", message);
    return 0;
}
