// Small functions of the engine (see ip_functions.h).
#include "engine/hardware/ip_functions.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/node_state.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "messages/lists.h"
#include "platform/paths.h"

namespace {

// The default log-in of an intercom that has none of its own.
constexpr const char* kIntercomUser = "admin";
constexpr const char* kIntercomPassword = "pindrove";

// A log-in text of the device, or the configured default; trimmed, at most 50.
std::string login_text(const char* own, int own_size, const char* key, const char* fallback) {
    char text[51] = "";
    if (string_has_text(own, own_size)) {
        string_copy_max(text, std::string(own, strnlen(own, size_t(own_size))).c_str(),
                        int(sizeof text));
    } else {
        config_get_string(nullptr, key, text, int(sizeof text), fallback);
    }
    string_trim_white(text);
    return string_skip_white(text);
}

// The request of an action; with `masked` the password is shown as stars
// (for the log).
std::string request_text(const std::string& user, const std::string& password, int action,
                         const std::string& host, bool masked) {
    std::string path = action < 0 ? "/GetContact.cgi?ID=" : "/SetContact.cgi?ID=";
    // A log-in text percent-encoded, so that it can neither end the query nor
    // add a header line to the request.
    path += url_escape(user, UrlKeep::unreserved) +
            "&PW=" + (masked ? "********" : url_escape(password, UrlKeep::unreserved));
    if (action > 0) path += "&ContactNo=1&Status=Make";
    if (action == 0) path += "&ContactNo=1&Status=Break";
    path = path.substr(0, 499);
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n";
}

// A device id as one file name: trailing blanks removed; refused when it could
// leave the log folder.
bool device_file_name(const char* device_id, std::string* name) {
    char id[31];
    string_copy_max(id, device_id ? device_id : "", int(sizeof id));
    string_trim_blanks(id);
    *name = id;
    return platform::safe_file_name(*name);
}

}  // namespace

int tgbanner_aiphone_http(_hardware* device, int action) {
    if (!device) return -1;
    const int debug = config_get_int(nullptr, "TGBANNER_AIPHONE_DEBUG", 0);
    const std::string user =
        login_text(device->user_name, int(sizeof device->user_name), "AIPHONE_USER", kIntercomUser);
    const std::string password = login_text(device->password, int(sizeof device->password),
                                            "AIPHONE_PASSWORD", kIntercomPassword);
    std::string host = device->ip_address;
    for (char& c : host)
        if (std::iscntrl(static_cast<unsigned char>(c))) c = ' ';
    if (debug > 0)
        log_printf(3, 1, "", "POST %s", request_text(user, password, action, host, true).c_str());

    const int socket = SystemSocketConnect(nullptr, device->ip_address, "80", 5);
    if (socket < 0) {
        log_printf(3, 1, "", "tgbanner_aiphone_http() SystemSocketConnect error %d for %s", errno,
                   device->device_id);
        return -1;
    }
    const SocketGuard connection(socket);  // closed on every way out, a stop's too
    const std::string text = request_text(user, password, action, host, false);
    if (SystemSocketWrite(socket, text.data(), int(text.size())) != 0) {
        log_printf(3, 1, "", "tgbanner_aiphone_http() SystemSocketWrite error %d for %s", errno,
                   device->device_id);
        return -1;
    }
    char answer[1001];
    const int got =
        HardwareWaitFor(socket, device, "\r\n", nullptr, nullptr, answer, int(sizeof answer), 10);
    const int result = got > 0 && std::strstr(answer, "HTTP") && std::strstr(answer, "\r\n") &&
                               !std::strstr(answer, "Bad Request")
                           ? 1
                           : -1;
    if (debug > 0)
        log_printf(3, 1, "", "return ret=%d socket_return=%d return_str=%s", result, got, answer);
    return result;
}

void banner_device_traffic_log(int decommissioned, const char* device_id, const char* text,
                               int kind) {
    std::string id;
    if (!device_file_name(device_id, &id)) {
        log_printf(3, 1, "", "banner_device_traffic_log() device id '%s' unfit for a file name",
                   device_id ? device_id : "");
        return;
    }
    char path[300];
    std::snprintf(path, sizeof path, "/home/tollgar/log/%stgbanner.%s.%s.log",
                  TimeShareGetNameSlash(), kind == kinds::xml_input ? "xml" : "rs232", id.c_str());
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    std::string line = std::string(now) + " ";
    if (decommissioned) line += "DECOMMISSIONED: ";
    line += text ? text : "";
    if (line.find('\n') == std::string::npos) line += '\n';
    SystemWriteFile(line.data(), int(line.size()), path, 1);
}

int banner_skip_normal_logging(const char* name, const char* device_id) {
    std::string id;
    char trimmed_name[100];
    string_copy_max(trimmed_name, name ? name : "", int(sizeof trimmed_name));
    string_trim_blanks(trimmed_name);
    if (!device_file_name(device_id, &id) ||
        (trimmed_name[0] && !platform::safe_file_name(trimmed_name)))
        return 0;
    char path[300];
    std::snprintf(path, sizeof path, "/etc/tollgar/tgbanner.%s.skip_normal_logging.%s",
                  trimmed_name, id.c_str());
    return SystemFileSize(path, nullptr) > 0 ? 1 : 0;
}

int banner_use_dvd_content(int mode) {
    static const int value = config_get_int(nullptr, "USE_DVD_FOR_CONTENT", 0);
    if (mode < 0) return value;
    return value != 0 ? 1 : 0;
}

int banner_port_number(const char* text) {
    if (!text) return 0;
    if (std::strncmp(text, "/dev/ttyS", 9) == 0) return std::atoi(text + 9);
    return std::atoi(text);
}

int system_external_tone(int sound_code) {
    const _syspa* r = db_syspa_record();
    if (!r) return 0;
    switch (sound_code) {
        case 4:
            return r->external_tone1;
        case 5:
            return r->external_tone2;
        case 6:
            return r->external_tone3;
        case 7:
            return r->external_tone4;
        default:
            return 0;
    }
}

void banner_device_default_message(_hardware* device, int flag) {
    if (!device) return;
    device->default_message[0] = 0;
    device->default_directory[0] = 0;
    const _hard* rec = db_hard_record();
    if (!flag || device->kind == kinds::tnpp_transmitter || !rec) return;
    // Kept as stored (blank-padded): the sign clear and the resend compare them so.
    string_copy_max(device->default_message, field_text(rec->msg_name_default, kCutNone).c_str(),
                    int(sizeof device->default_message));
    string_copy_max(device->default_directory, field_text(rec->directory, kCutNone).c_str(),
                    int(sizeof device->default_directory));
}

char* banner_node_name_for(char* output, const char* node_name) {
    if (!output) return output;
    if (node_name && std::strncmp(node_name, "server__bclient", 15) == 0)
        system_node_name(output, 16);
    else
        string_copy_max(output, node_name ? node_name : "", 16);
    return output;
}

void banner_set_sync_mode() {
    banner_sync_mode = 1;
}

int banner_send_ta_request() {
    // Tables the engine holds open stay open for it.
    const bool syspa_open = db_syspa_record() != nullptr;
    const bool wtc_open = db_wtc_record() != nullptr;
    int result = -1;
    if (db_syspa_init() == 0 && db_wtc_init() == 0) {
        _wtc* w = db_wtc_record();
        w->dwc_flag = 0;
        w->dwc_message_type = 0;
        w->dwc_record_num = 0;
        if (command_wtc(WtcAction::add, WtcCommand::TA, WtcProcess::VA, WtcProcess::BB,
                        long(getpid()), 0) == 0)
            result = 0;
        else
            wtc_write_error_log("ip_functions", __LINE__);
    }
    if (!wtc_open) db_wtc_close();
    if (!syspa_open) db_syspa_close();
    return result;
}

int BannerSetMessageWaitingIndicator(const char* pin, int state) {
    const int kept = db_staff_getcur();
    std::string who(pin ? pin : "", pin ? strnlen(pin, 11) : 0);
    while (!who.empty() && who.back() == ' ') who.pop_back();
    if (!who.empty() && db_staff_find_pin(who.c_str()) > 0) {
        if (const _staff* s = db_staff_record()) {
            const std::string phone(s->dsf_work_phone, strnlen(s->dsf_work_phone, 19));
            const std::string connection(s->dsf_connection,
                                         strnlen(s->dsf_connection, sizeof s->dsf_connection));
            // The number the dialling connection keeps (its trailing digits).
            std::string number = staff_shorten_number(phone.c_str(), connection.c_str());
            const size_t first = number.find_first_not_of(' ');
            number = first == std::string::npos ? "" : number.substr(first);
            if (!number.empty() && ListFindExtension(number.c_str()) > 0) {
                // The PIN and number are arguments of their own: no shell reads them.
                const std::string script = platform::rooted("/home/tollgar/bin/tgset_mwi.sh");
                const std::string on = std::to_string(state);
                const char* argv[] = {script.c_str(), who.c_str(), number.c_str(), on.c_str(), "0",
                                      nullptr};
                run_program(argv, 0);
            }
        }
    }
    return db_staff_setcur(kept);
}
