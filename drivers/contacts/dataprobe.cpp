// The Dataprobe units (see dataprobe.h).
//
// The iBoot takes one HTTP request on its own connection per switching and
// answers with a page holding its status. The binary units share one
// connection per endpoint (the leader's): the greeting "hello-000" is
// answered with the unit's sequence number, and every command after it
// carries the next one.
#include "drivers/contacts/dataprobe.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "database/tables/devices/hard_utility.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/contact_outputs.h"
#include "engine/ports/sign_checks.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/text.h"

namespace {

// The iBoot's log-in when the device has none: settings with the unit's
// factory values.
constexpr const char* kIbootUserKey = "TGBANNER_IBOOT_DEFAULT_USER";
constexpr const char* kIbootPasswordKey = "TGBANNER_IBOOT_DEFAULT_PASSWORD";
// The unit's web port (a setting, for a unit behind a port forward and for tests).
constexpr const char* kIbootPortKey = "TGBANNER_IBOOT_PORT";

// A record field (at most 63 bytes of it), trailing blanks cut, into out.
void copy_field(char* out, int size, const char* field, int field_size) {
    string_copy_max(out, field_text(field, size_t(std::min(field_size, 63))).c_str(), size);
}

// Up to `size` bytes of a unit's answer within `seconds`: the count, 0 on
// time-out, -1 on error. Units answer with a few bytes at once.
int read_answer(_hardware* device, char* buffer, int size, int seconds) {
    return port_read_answer(device->port_handle, buffer, size, seconds * 1000, 110);
}

void every_endpoint_device(_hardware* device, void (*fn)(_hardware*, const _hardware*)) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (BannerSameEndpoint(device, d)) fn(d, device);
}

}  // namespace

int iboot_request_text(const _hardware* device, int state, int masked, char* out, int size) {
    char user[51], password[51], address[17];
    copy_field(user, int(sizeof user), device->user_name, int(sizeof device->user_name));
    copy_field(password, int(sizeof password), device->password, int(sizeof device->password));
    if (!user[0] || !password[0]) {
        config_get_string(nullptr, kIbootUserKey, user, int(sizeof user), "admin");
        config_get_string(nullptr, kIbootPasswordKey, password, int(sizeof password), "pindrove");
    }
    copy_field(address, int(sizeof address), device->ip_address, int(sizeof device->ip_address));
    const int s = state < 0 ? 2 : (state ? 1 : 0);
    // The log-in texts are percent-encoded, so that a blank, '&' or a line
    // end in a device's password can neither end the query nor add a header
    // line; the unit's own texts (letters and digits) go as they stand.
    const std::string user_text = url_escape(user, UrlKeep::unreserved);
    const std::string password_text = masked ? "****" : url_escape(password, UrlKeep::unreserved);
    return std::snprintf(out, size_t(size),
                         "GET /?c=1&s=%d&u=%s&p=%s HTTP/1.1\r\nHost: %s\r\nAccept: */*\r\n\r\n", s,
                         user_text.c_str(), password_text.c_str(), address);
}

int tgbanner_iboot_http(_hardware* device, int state) {
    if (!device) return -1;
    const int debug = config_get_int(nullptr, "TGBANNER_IBOOT_DEBUG", 0);
    char request[400];
    iboot_request_text(device, state, 0, request, int(sizeof request));
    if (debug > 0) {
        // The debug line never shows the password.
        char shown[400];
        iboot_request_text(device, state, 1, shown, int(sizeof shown));
        log_printf(3, 1, "", "POST %s", shown);
    }
    char address[17];
    copy_field(address, int(sizeof address), device->ip_address, int(sizeof device->ip_address));
    char port[12];
    config_get_string(nullptr, kIbootPortKey, port, int(sizeof port), "80");
    const int socket = SystemSocketConnect(nullptr, address, port, 5);
    if (socket < 0) {
        log_printf(3, 1, "", "tgbanner_iboot_http() SystemSocketConnect error %d for %s", errno,
                   device->device_id);
        return -1;
    }
    const SocketGuard connection(socket);  // closed on every way out, a stop's too
    if (SystemSocketWrite(socket, request, int(std::strlen(request))) != 0) {
        log_printf(3, 1, "", "tgbanner_iboot_http() SystemSocketWrite error %d for %s", errno,
                   device->device_id);
        return -1;
    }
    // The whole reply, up to the closing tag (or the unit's silence).
    char reply[1001] = {};
    const int wait = HardwareWaitFor(socket, device, "</html>\r\n", "</html>\r\n", "</HTML>\r\n",
                                     reply, int(sizeof reply) - 1, 10);
    const int result =
        wait >= 0 && std::strstr(reply, "<status>") && std::strstr(reply, "\r\n\r\n") ? 1 : -1;
    if (debug > 0)
        log_printf(3, 1, "", "return ret=%d socket_return=%d return_str=%s", result, wait, reply);
    return result;
}

int dataprobe_command_format(_hardware* device, unsigned char* buffer, int size, int command,
                             int sub_command, int outlet, int state) {
    if (!device || !buffer || size <= 0) return 0;
    unsigned char frame[49];
    std::memset(frame, ' ', sizeof frame);
    frame[0] = static_cast<unsigned char>(command);
    char user[21], password[21];
    copy_field(user, int(sizeof user), device->user_name, int(sizeof device->user_name));
    copy_field(password, int(sizeof password), device->password, int(sizeof device->password));
    std::memcpy(frame + 1, user, std::strlen(user));
    std::memcpy(frame + 22, password, std::strlen(password));
    frame[43] = static_cast<unsigned char>(sub_command);
    frame[44] = 0;
    ++device->dataprobe_sequence;
    frame[45] = static_cast<unsigned char>(device->dataprobe_sequence & 0xff);
    frame[46] = static_cast<unsigned char>(device->dataprobe_sequence >> 8);
    int length = 47;
    if (sub_command == 1) {
        frame[47] = static_cast<unsigned char>(outlet);
        frame[48] = static_cast<unsigned char>(state);
        length = 49;
    }
    if (length > size) length = size;
    std::memcpy(buffer, frame, size_t(length));
    if (diagnostic_label_enabled("dataprobe_sequence"))
        log_printf(3, 1, "", "dataprobe_command_format() %s seq=%4xh seq=%d", device->device_id,
                   unsigned(device->dataprobe_sequence), int(device->dataprobe_sequence));
    return length;
}

int dataprobe_sequence_sync(_hardware* device, const unsigned char* reply, int length) {
    if (!device) return 0;
    const unsigned sequence = reply && length >= 2 ? unsigned(reply[0]) | (unsigned(reply[1]) << 8)
                                                   : unsigned(device->dataprobe_sequence) + 1;
    device->dataprobe_sequence = static_cast<std::uint16_t>(sequence);
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (BannerSameEndpoint(device, d)) d->dataprobe_sequence = device->dataprobe_sequence;
    return int(device->dataprobe_sequence);
}

int dataprobe_hello(_hardware* device, int initial) {
    if (!device) return -1;
    if (device->connection_state == 1 || device->follower || device->hello_done) return 0;
    device->hello_done = 1;
    every_endpoint_device(device, [](_hardware* d, const _hardware*) { d->hello_done = 1; });
    char reply[11] = {};
    int got = -1;
    if (SendDataToPort(device, device->port_handle, device->port_number, "hello-000", 9, 0) >= 0)
        got = read_answer(device, reply, 10, 5);
    if (got <= 0) {
        HardwareDisablePort(device, 0, 0);
        dataprobe_sequence_sync(device, reinterpret_cast<unsigned char*>(reply), got > 0 ? got : 0);
        return -1;
    }
    dataprobe_sequence_sync(device, reinterpret_cast<unsigned char*>(reply), got);
    if (initial) return 0;
    char state[21];
    if (BannerReadDigitalRelay(device, state, 20, 0) > 0) return 0;
    HardwareDisablePort(device, 0, 0);
    return -1;
}

int dataprobe_switch_frame(_hardware* port, unsigned char* buffer, int size, int outlet,
                           int state) {
    const int length = dataprobe_command_format(port, buffer, size, 3, 1, outlet, state);
    dataprobe_sequence_sync(port, nullptr, 0);
    return length;
}
