// Avigilon and Moxa commands (see contact_modules.h).
//
// Script mode: the command line of each script is an argument vector whose
// answer file is a private file (mkstemp) removed after the call; the log
// line shows the command with the password masked; a script waited for is
// killed after 30 seconds. REST mode: one HTTP request on its own
// connection, the whole reply read (up to 6000 bytes, the unit's silence or
// its closing the connection ending it). Every wait takes the stop.
#include "drivers/contacts/contact_modules.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/type_predicates.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

constexpr int kAnswerSize = 6000;
// The port of the modules' REST interface (a setting, for a unit behind a
// port forward and for tests).
constexpr const char* kMoxaPortKey = "MOXA_REST_PORT";

// A private answer file for one script call; removed when it goes.
struct AnswerFile {
    std::string path;
    AnswerFile() {
        std::string pattern = platform::rooted("/home/tollgar/read.XXXXXX");
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            close(fd);
            path = name.data();
        }
    }
    ~AnswerFile() {
        if (!path.empty()) unlink(path.c_str());
    }
    std::string read() const {
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[kAnswerSize + 1];
            const size_t n = std::fread(buffer, 1, kAnswerSize, f);
            text.assign(buffer, n);
            std::fclose(f);
        }
        return text;
    }
};

std::string joined(const std::vector<std::string>& argv, const std::string& secret) {
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += ' ';
        line += !secret.empty() && a == secret ? "****" : a;
    }
    return line;
}

// A script still running after this long is killed: its answer is lost, but
// the banner thread goes on.
constexpr int kScriptLimitMs = 30000;

// Runs the script: waited for (within the limit, and the stop) unless
// `no_wait`. False when it could not start.
bool run_script(const std::vector<std::string>& argv, bool no_wait) {
    platform::SpawnOptions options;
    options.wait = !no_wait;
    options.wait_limit_ms = kScriptLimitMs;
    int status = 0;
    return process_spawn(argv, options, &status) > 0;
}

std::string script_path(const char* name) {
    return platform::rooted(std::string("/home/tollgar/bin/") + name);
}

// The whole HTTP reply (up to size bytes): the count, -1 on a read error.
int read_reply(int socket, char* reply, int size, int seconds) {
    int total = 0;
    while (total < size) {
        if (banner_wait_ready(socket, platform::WaitOn::readable, seconds * 1000L) != 1) break;
        const ssize_t n = recv(socket, reply + total, size_t(size - total), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return total > 0 ? total : -1;
        if (n == 0) break;
        total += int(n);
        // A reply whose headers promise a length ends there.
        reply[total] = '\0';
        const char* end = std::strstr(reply, "\r\n\r\n");
        const char* length = strcasestr(reply, "Content-Length:");
        if (end && length && length < end) {
            const long body = std::atol(length + 15);
            if (reply + total >= end + 4 + body) break;
        }
    }
    reply[total] = '\0';
    return total;
}

int g_script_mode = -1;

}  // namespace

int moxa_script_mode() {
    if (g_script_mode >= 0) return g_script_mode;
    std::string flag;
    if (FILE* f = std::fopen(platform::rooted("/etc/tollgar/use_adcmoxa_script").c_str(), "rb")) {
        char b[8];
        flag.assign(b, std::fread(b, 1, sizeof b, f));
        std::fclose(f);
    }
    if (flag.empty()) {
        g_script_mode = 1;
    } else {
        char number[51] = {};
        if (FILE* f =
                std::fopen(platform::rooted("/etc/tollgar/use_adc_moxa_script").c_str(), "rb")) {
            (void)std::fread(number, 1, 50, f);
            std::fclose(f);
        }
        g_script_mode = std::atoi(number) > 0 ? 1 : 0;
    }
    return g_script_mode;
}

void moxa_script_mode_reset() {
    g_script_mode = -1;
}

std::string moxa_rest_request(const _hardware* device, int operation, int state) {
    const bool relay = TypeIsMoxaRelay(int(device->kind)) != 0;
    const std::string host = field_text(device->ip_address);
    char line[200];
    std::string request;
    if (operation == 2) {
        const int index = device->device_address - 1;
        char body[200];
        if (relay) {
            std::snprintf(line, sizeof line, "PUT /api/slot/0/io/relay/%d/relayStatus", index);
            std::snprintf(
                body, sizeof body,
                "{ \"slot\": 0, \"io\": { \"relay\": { \"%d\": { \"relayStatus\": %d }}}}", index,
                state);
        } else {
            std::snprintf(line, sizeof line, "PUT /api/slot/0/io/do/%d/doStatus", index);
            std::snprintf(body, sizeof body,
                          "{ \"slot\": 0, \"io\": { \"do\": { \"%d\": { \"doStatus\": %d }}}}",
                          index, state);
        }
        request = std::string(line) + " HTTP/1.1\r\nHost: " + host +
                  "\r\nContent-Length: " + std::to_string(std::strlen(body)) +
                  "\r\nContent-Type: Application/json\r\nAccept: vdn.dac.v1\r\n\r\n" + body;
    } else {
        request = std::string(relay ? "GET /api/slot/0/io/relay" : "GET /api/slot/0/io/di") +
                  " HTTP/1.1\r\nHost: " + host +
                  "\r\nContent-Type: Application/json\r\nAccept: vdn.dac.v1\r\n\r\n";
    }
    return request;
}

int moxa_parse_answer(const char* answer, int read, int* states, int states_size) {
    if (!answer) return -1;
    // An HTTP reply says by its status whether the module did it: one that
    // refused sends a JSON body of its own, whose braces prove nothing.
    if (std::strncmp(answer, "HTTP/", 5) == 0) {
        const char* code = std::strchr(answer, ' ');
        const int status = code ? std::atoi(code + 1) : 0;
        if (status < 200 || status > 299) return -1;
    }
    const bool accepted =
        (std::strchr(answer, '{') && std::strchr(answer, '}')) || std::strstr(answer, "200 OK");
    if (!accepted) return -1;
    if (read && states) {
        const char* from = answer;
        for (int i = 0; i < 16; ++i) {
            char key[24];
            std::snprintf(key, sizeof key, "\"diIndex\":%d", i);
            const char* at = std::strstr(from, key);
            // Only an input the answer names, and only within the caller's states.
            if (!at || i >= states_size) continue;
            from = at + std::strlen(key);
            const char* status = std::strstr(from, "\"diStatus\":");
            states[i] = status && status[11] == '1' ? 1 : 0;
        }
    }
    return 1;
}

int avigilon_parse_answer(const char* answer, const char* door, int status, int* found,
                          const char* device_id) {
    if (!answer || !door || !door[0] || !std::strstr(answer, "<doors>") ||
        !std::strstr(answer, "</doors>") || !std::strstr(answer, door))
        return -1;
    if (found) *found = 1;
    if (!status) return -1;
    // The last status entry is the door's present state.
    const char* last = nullptr;
    for (const char* p = std::strstr(answer, "<status>"); p; p = std::strstr(p + 1, "<status>"))
        last = p;
    if (last) {
        std::string entry(last + 8);
        const size_t end = entry.find("</status>");
        if (end != std::string::npos) entry.resize(end);
        if (entry.find("Open") != std::string::npos)
            log_printf(3, 1, "", "BannerAvigilonCommand() last_status %s Open", device_id);
        else if (entry.find("Closed") != std::string::npos)
            log_printf(3, 1, "", "BannerAvigilonCommand() last_status %s Closed", device_id);
    }
    return 1;
}

int BannerAvigilonCommand(int operation, _hardware* device, int state, int* found) {
    if (found) *found = 0;
    if (!device) return -1;
    if (!device->door_reference[0]) {
        log_printf(3, 1, "", "BannerAvigilonCommand() no epage information %s", device->device_id);
        return 0;
    }
    const bool acm = diagnostic_label_enabled("acm") != 0;
    AnswerFile answer_file;
    const std::string id = field_text(device->device_id);
    const std::string address = field_text(device->ip_address);
    const std::string password = field_text(device->password);
    std::vector<std::string> argv = {script_path("tgacm.sh"), "-deviceid", id, "-address", address};
    if (operation == 2) {
        argv.insert(argv.end(),
                    {"-devicetype", "Digital", "-write", "-contactnumber",
                     std::to_string(device->device_address), state ? "-contactON" : "-contactOFF",
                     "-output", answer_file.path});
    } else {
        argv.insert(argv.end(), {"-status", "-door", device->door_reference, "-username",
                                 field_text(device->user_name), "-password", password, "-output",
                                 answer_file.path});
    }
    const std::string shown = joined(argv, password);
    run_script(argv, acm);
    const std::string answer = answer_file.read();
    if (acm) log_printf(3, 1, "", "BannerAvigilonCommand send command=%s", shown.c_str());
    if (operation == 2 && answer.find("MOXA error on write") != std::string::npos) {
        HardwareDisablePort(device, 1, 0);
        HardwareReportSystemAlerts(device);
    }
    int named = 0;
    const int result = avigilon_parse_answer(answer.c_str(), device->door_reference, operation != 2,
                                             &named, id.c_str());
    if (found) *found = named;
    if (named) {
        if (acm)
            log_printf(3, 1, "", "BannerAvigilonCommand READ deviceid='%s'return=%s", id.c_str(),
                       answer.c_str());
        if (operation == 2)
            log_printf(3, 1, "",
                       "BannerAvigilonCommand() deviceid=%s error on return sent='%s' return='%s'",
                       id.c_str(), shown.c_str(), answer.c_str());
        return result;
    }
    log_printf(3, 1, "", "BannerAvigilonCommand() deviceid=%s read timeout sent='%s' return='%s'",
               id.c_str(), shown.c_str(), answer.c_str());
    return -1;
}

int BannerMoxaCommand(int operation, _hardware* device, int state, int* found, int* states,
                      int states_size) {
    if (found) *found = 0;
    if (!device) return -1;
    const std::string id = field_text(device->device_id);
    const std::string address = field_text(device->ip_address);
    const bool relay = TypeIsMoxaRelay(int(device->kind)) != 0;
    std::string answer, sent;
    if (moxa_script_mode()) {
        const bool no_wait = diagnostic_label_enabled("moxa_adcmoxa") != 0;
        AnswerFile answer_file;
        std::vector<std::string> argv = {script_path("adcmoxa.sh"), "-address", address,
                                         "-devicetype", relay ? "Relay" : "Digital"};
        if (operation == 2)
            argv.insert(argv.end(),
                        {"-write", "-contactnumber", std::to_string(device->device_address),
                         state ? "-contactON" : "-contactOFF"});
        else
            argv.push_back("-readall");
        argv.insert(argv.end(), {"-output", answer_file.path});
        sent = joined(argv, "");
        run_script(argv, no_wait);
        answer = answer_file.read();
        if (no_wait && operation != 2)
            log_printf(3, 1, "", "%s %s", address.c_str(), answer.c_str());
        const char* error = operation == 2 ? "MOXA error on write" : "MOXA error on read";
        if (answer.find(error) != std::string::npos) {
            HardwareDisablePort(device, 1, 0);
            HardwareReportSystemAlerts(device);
        }
        if (diagnostic_label_enabled("moxa_command"))
            log_printf(3, 1, "", "BannerMoxaCommand send command=%s", sent.c_str());
    } else {
        char port[12];
        config_get_string(nullptr, kMoxaPortKey, port, int(sizeof port), "80");
        const int socket = SystemSocketConnect(nullptr, address.c_str(), port, 5);
        if (socket < 0) {
            log_printf(3, 1, "", "BannerMoxaCommand(): SystemSocketConnect() report error %s",
                       HardwareErrnoText(device));
            HardwareDisablePort(device, 1, 1);
            log_printf(3, 1, "",
                       "BannerMoxaCommand() deviceid=%s read timeout sent='%s' return='%s'",
                       id.c_str(), "", "");
            return -1;
        }
        const SocketGuard connection(socket);  // closed on every way out, a stop's too
        sent = moxa_rest_request(device, operation, state);
        if (diagnostic_label_enabled("moxa_command"))
            log_printf(3, 1, "", "BannerMoxaCommand send command=%s", sent.c_str());
        if (SystemSocketWrite(socket, sent.data(), int(sent.size())) != 0) {
            log_printf(3, 1, "", "BannerMoxaCommand() deviceid=%s read error sent='%s' errno='%d'",
                       id.c_str(), sent.c_str(), errno);
            return -1;
        }
        std::vector<char> reply(kAnswerSize + 1);
        const int n = read_reply(socket, reply.data(), kAnswerSize, 5);
        if (n <= 0) {
            log_printf(3, 1, "",
                       "BannerMoxaCommand() deviceid=%s read timeout sent='%s' return='%s'",
                       id.c_str(), sent.c_str(), "");
            return -1;
        }
        answer.assign(reply.data(), size_t(n));
    }
    if (moxa_parse_answer(answer.c_str(), operation != 2, states, states_size) < 0) {
        log_printf(3, 1, "",
                   "BannerMoxaCommand() deviceid=%s error on return sent='%s' return='%s'",
                   id.c_str(), sent.c_str(), answer.c_str());
        return -1;
    }
    if (found) *found = 1;
    if (diagnostic_label_enabled("moxa"))
        log_printf(3, 1, "", "BannerMoxaCommand READ deviceid='%s'return=%s", id.c_str(),
                   answer.c_str());
    return 1;
}
