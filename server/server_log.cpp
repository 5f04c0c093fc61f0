// The server's log (see server_log.h): one line per event on standard error,
// stamped in UTC, written whole: at once under one mutex, or, while the
// writer thread runs, handed to it under that mutex.
#include "server/server_log.h"

#include <sys/time.h>

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr size_t kMostWaiting = 1 << 20;  // bytes of lines waiting for the writer

std::mutex g_log_mutex;
std::condition_variable g_log_wake;  // lines wait, or the writer is to stop
std::condition_variable g_log_room;  // the writer took what waited
std::string g_waiting;
bool g_writer_on = false;
bool g_writer_stop = false;
std::thread g_writer;

void write_out(const char* text, size_t size) {
    std::fwrite(text, 1, size, stderr);
    std::fflush(stderr);
}

void writer_main() {
    std::unique_lock<std::mutex> lock(g_log_mutex);
    for (;;) {
        g_log_wake.wait(lock, [] { return g_writer_stop || !g_waiting.empty(); });
        if (g_waiting.empty()) {
            // Decided under the lock: a line logged from now on is written at once.
            g_writer_on = false;
            g_log_room.notify_all();
            return;
        }
        std::string out;
        out.swap(g_waiting);
        g_log_room.notify_all();
        lock.unlock();
        write_out(out.data(), out.size());
        lock.lock();
    }
}

}  // namespace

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
    std::unique_lock<std::mutex> lock(g_log_mutex);
    g_log_room.wait(lock, [] { return !g_writer_on || g_waiting.size() < kMostWaiting; });
    if (g_writer_on) {
        g_waiting += line;
        g_waiting += '\n';
        g_log_wake.notify_one();
        return;
    }
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

void server_log_start_writer() {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    if (g_writer_on || g_writer.joinable()) return;
    g_writer_on = true;
    g_writer_stop = false;
    g_writer = std::thread(writer_main);
}

void server_log_stop_writer() {
    {
        std::lock_guard<std::mutex> lock(g_log_mutex);
        g_writer_stop = true;
    }
    g_log_wake.notify_one();
    if (g_writer.joinable()) g_writer.join();
}
