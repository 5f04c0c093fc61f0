// The server's log (see server_log.h): one line per event on standard error,
// stamped in UTC, written whole: at once under one mutex, or, while the
// writer thread runs, handed to it under that mutex. The writer gathers what
// comes in the few milliseconds after the line that woke it and writes it in
// one piece: a connect storm's lines cost a wake and a write per gathering,
// not per line. Only a writer waiting for lines is woken.
#include "server/server_log.h"

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr size_t kMostWaiting = 1 << 20;  // bytes of lines waiting for the writer
constexpr size_t kWriteAt = 64 << 10;      // bytes that end a gathering early
constexpr auto kGatherFor = std::chrono::milliseconds(5);

std::mutex g_log_mutex;
std::condition_variable g_log_wake;  // lines wait, or the writer is to stop
std::condition_variable g_log_room;  // the writer took what waited
std::string g_waiting;
bool g_writer_on = false;
bool g_writer_stop = false;
bool g_writer_idle = false;  // the writer waits for a line
std::thread g_writer;

void write_out(const char* text, size_t size) {
    std::fwrite(text, 1, size, stderr);
    std::fflush(stderr);
}

void writer_main() {
    std::unique_lock<std::mutex> lock(g_log_mutex);
    for (;;) {
        g_writer_idle = true;
        g_log_wake.wait(lock, [] { return g_writer_stop || !g_waiting.empty(); });
        g_writer_idle = false;
        // The lines that follow within the gathering go with this one.
        g_log_wake.wait_for(lock, kGatherFor,
                            [] { return g_writer_stop || g_waiting.size() >= kWriteAt; });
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
    // The date and time to the second, formatted once a second per thread.
    thread_local time_t second = -1;
    thread_local char stamp[32];
    if (tv.tv_sec != second) {
        tm t{};
        gmtime_r(&tv.tv_sec, &t);
        if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &t) == 0) stamp[0] = '\0';
        second = tv.tv_sec;
    }
    char line[2048];
    const int head =
        std::snprintf(line, sizeof line, "%s.%03ld ", stamp, long(tv.tv_usec / 1000));
    const size_t used = std::min(size_t(std::max(head, 0)), sizeof line - 1);
    va_list args;
    va_start(args, format);
    const int body = std::vsnprintf(line + used, sizeof line - used, format, args);
    va_end(args);
    const size_t length = std::min(used + size_t(std::max(body, 0)), sizeof line - 1);
    std::unique_lock<std::mutex> lock(g_log_mutex);
    g_log_room.wait(lock, [] { return !g_writer_on || g_waiting.size() < kMostWaiting; });
    if (g_writer_on) {
        g_waiting.append(line, length);
        g_waiting += '\n';
        if (g_writer_idle || g_waiting.size() >= kWriteAt) g_log_wake.notify_one();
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
