// The TOA gateway monitor (see toa_gateway.h).
//
// A pass looks at the gateway files in number order and stops at the first
// missing or empty one, so the files watched are always the unbroken run from
// 001. A file seen for the first time is only recorded; a file whose time
// moved forward is handed to the command tool (and counts as handed on only
// once the tool has started). The gateway program is started
// when it does not run, and restarted only after a changed file was handed
// on (it reads its files at start); it is never killed on a pass that found
// nothing. Programs start from an argument vector, never through a shell.
#include "drivers/links/toa_gateway.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

std::string key_path(const char* key, const char* fallback) {
    char value[300];
    config_get_string(nullptr, key, value, sizeof value, fallback);
    return platform::rooted(value);
}

std::string home() {
    char h[300] = "";
    get_home_directory(h, sizeof h);
    return h;
}

bool debug_on() {
    struct stat st {};
    return stat((home() + "/debug.txt").c_str(), &st) == 0 && st.st_size > 0;
}

void trace(const std::string& line) {
    const std::string path =
        key_path("TOA_TRACE_FILE", "C:\\Program files (x86)\\Quorvane\\Vantrel\\tgmon.txt");
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool gateway_runs() {
    return platform::process_running(base_name(toa_gateway_program()));
}

void end_gateway() {
    const std::string name = base_name(toa_gateway_program());
    for (const platform::ProcessInfo& p : platform::process_list())
        if (p.uid == getuid() && p.name == name) kill(p.pid, SIGTERM);
}

}  // namespace

std::string toa_data_folder() {
    return key_path("TOA_DATA_FOLDER", "C:\\ProgramData\\TOA\\N-8000\\N-8000");
}

std::string toa_skip_file() {
    return key_path("TOA_SKIP_FILE", "C:\\Program Files (x86)\\Quorvane\\Vantrel\\skip_toa_gw.txt");
}

std::string toa_gateway_program() {
    return key_path("TOA_GATEWAY_PROGRAM",
                    "C:\\Program Files (x86)\\TOA\\N8000SPGW\\N8000SPGW.exe");
}

std::string toa_command_tool() {
    return key_path("QUENAT_PROGRAM", (home() + "/quenat.exe").c_str());
}

int TOAGatewayMonitorPass(toa_gateway_state& state) {
    const bool debug = debug_on();
    if (debug) trace("tgmon operating in TOA mode.\n");
    const std::string folder = toa_data_folder();
    int handed = 0;
    for (int n = 1; n <= 199; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "/%03d.cfg", n);
        const std::string path = folder + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || st.st_size <= 0) break;
        const std::int64_t now = st.st_mtime;
        std::int64_t& last = state.modified[n];
        if (last == 0) {
            last = now;
            continue;
        }
        if (last >= now) continue;  // unchanged, or the time went back
        if (debug) {
            char line[600];
            std::snprintf(line, sizeof line, "%s file_modify_time=%ld last_modify_time=%ld\n",
                          path.c_str(), long(now), long(last));
            trace(line);
        }
        // Hidden, not waited for and without a log line. A tool that could
        // not be started took nothing: the stored time stays, so the next
        // pass hands the file on again, and the gateway is not restarted.
        const std::string tool = toa_command_tool();
        if (platform::spawn_process({tool, "-f", path}, platform::SpawnOptions{}) <= 0) {
            log_printf(3, 0, "", "TOAGatewayMonitor() %s could not be started for %s.",
                       tool.c_str(), path.c_str());
            continue;
        }
        last = now;
        ++handed;
        state.restart_wanted = true;
    }
    log_printf(3, 0, "", "Monitor SIP GW Mode. Vantrel not active.");
    const bool running = state.gateway_running ? state.gateway_running() : gateway_runs();
    if (running && state.restart_wanted) {
        if (state.stop_gateway)
            state.stop_gateway();
        else
            end_gateway();
    }
    if (!running || state.restart_wanted) {
        const std::string program = toa_gateway_program();
        const char* argv[] = {program.c_str(), nullptr};
        run_program(argv, 0);
        state.restart_wanted = false;
    }
    return handed;
}

int TOAGatewayMonitor() {
    struct stat st {};
    if (stat(toa_skip_file().c_str(), &st) == 0) return 0;
    toa_gateway_state state;
    while (stat(toa_data_folder().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        TOAGatewayMonitorPass(state);
        process_sleep_ms(6200);
    }
    return 0;
}
