// Stand-ins until the date/time, logging and process modules (helper h3) land.
#include "foundation/pending_h1.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "foundation/log.h"
#include "platform/clock.h"

extern char** environ;

// Provided by foundation/datetime (h3).
char* datetime_now_dtsec(char* output) {
    time_t now = platform::clock_time();
    tm base{};
    base.tm_year = 80;
    base.tm_mon = 0;
    base.tm_mday = 1;
    base.tm_isdst = -1;
    time_t epoch1980 = mktime(&base);
    tm local{};
    localtime_r(&now, &local);
    // Local calendar seconds: elapsed time corrected by the change of UTC offset.
    long value = long(now - epoch1980) + long(local.tm_gmtoff - base.tm_gmtoff);
    std::snprintf(output, 12, "%11ld", value);
    return output;
}

// Provided by foundation/log (h3).
int diagnostic_label_enabled(const char*) {
    return 0;
}
void log_save_name() {}
int log_set_name(const char*) {
    return 0;
}
int log_restore_name() {
    return 0;
}

// Provided by foundation/process (h3).
long run_command_argv(const char* const argv[], const char* output_path, int skip) {
    if (!argv || !argv[0]) return 0;
    std::string line;
    for (int i = 0; argv[i]; ++i) line += (i ? " " : "") + std::string(argv[i]);
    log_printf(3, 0, "", "%s", line.c_str());
    if (skip) return 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (output_path)
        posix_spawn_file_actions_addopen(&fa, 1, output_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return 0;
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return long(pid);
}

// Provided by foundation/process (h3).
int WindowsGetUserName(char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    buffer[0] = '\0';
    if (const char* user = std::getenv("USER")) std::snprintf(buffer, size_t(size), "%s", user);
    return 0;
}
