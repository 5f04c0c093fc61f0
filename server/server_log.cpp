// The server's log (see server_log.h): one line per event on standard error,
// stamped in UTC, written whole under one mutex.
#include "server/server_log.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {
std::mutex g_log_mutex;
}

void server_log(const char* format, ...) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm t{};
    gmtime_r(&tv.tv_sec, &t);
    char line[2048];
    const int head = int(std::strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S", &t));
    std::snprintf(line + head, sizeof line - size_t(head), ".%03ld ", long(tv.tv_usec / 1000));
    const size_t used = std::char_traits<char>::length(line);
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + used, sizeof line - used, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_log_mutex);
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}
