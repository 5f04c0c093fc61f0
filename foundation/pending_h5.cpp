// Stand-ins for foundation routines until they land (date and time, logging,
// system services, program type and yes/no flags).
#include "foundation/pending_h5.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "foundation/strings.h"
#include "platform/clock.h"

int program_type = 4;

char* datetime_now_dtsec(char* output) {
    time_t now = platform::clock_time();
    tm lt{};
    localtime_r(&now, &lt);
    tm epoch{};
    epoch.tm_year = 80;
    epoch.tm_mday = 1;
    long seconds = static_cast<long>(timegm(&lt) - timegm(&epoch));
    std::snprintf(output, 12, "%11ld", seconds);
    return output;
}

const char* log_get_last_line() {
    return "";
}
void log_clear_last_line() {}
int diagnostic_label_enabled(const char*) {
    return 0;
}
const char* SystemGetSocketAddress(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    return "";
}
void repair_note_submit(const char*) {}
void SystemDatabaseLock() {}
void SystemDatabaseUnlock() {}
void SystemWriteNodeFile(const char*, const char*) {}
int argument_get_value(int index, int argc, char** argv, char* output, int size) {
    if (index + 1 >= argc) {
        std::printf("Invalid arguments for %s.\n", argv[index]);
        std::exit(0);
    }
    const char* v = argv[index + 1];
    string_copy_max(output, (v[0] == '-' && std::string_view(v) == "-blank") ? "" : v, size);
    return index + 1;
}
void TimeShareSetName(const char*) {}
int flag_is_yes(int byte) {
    return byte == 1 || byte == '1' || byte == 'Y' || byte == 'y';
}
