// ACU text protocol (see acu_text.h).
//
// The line is built in a 4000-byte buffer. A line that does not fit whole,
// with its HASH field and "~", is never sent: a cut line would reach the
// ACU without the hash that proves it whole, so it is logged and dropped.
#include "engine/ports/acu_text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/engine_services.h"
#include "engine/state/banner_config.h"
#include "engine/state/node_identity.h"
#include "engine/state/server_message_fields.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "messages/option_letters.h"
#include "messages/streams.h"
#include "platform/wait.h"

namespace {

MessageGroupLists group_lists;

constexpr int kMessageLineMax = 369;
constexpr int kVariableScan = 370;
constexpr int kPortAttempts = 5;

// The message's five text lines joined, at most 369 characters.
std::string message_line(const _bann& b) {
    std::string line;
    const char* parts[] = {b.dbn_text, b.dbn_text + 70, b.dbn_text + 140, b.dbn_text_more,
                           b.dbn_text_more + 70};
    for (const char* p : parts) line += std::string(p, strnlen(p, 69));
    if (line.size() > kMessageLineMax) line.resize(kMessageLineMax);
    return line;
}

// The "#" variable names of the first 370 characters of the text.
std::vector<std::string> variable_names(const std::string& text) {
    std::vector<std::string> names;
    const std::string scan = text.substr(0, kVariableScan);
    for (std::size_t at = scan.find('#'); at != std::string::npos; at = scan.find('#', at + 1)) {
        std::size_t end = at + 1;
        while (end < scan.size() && (std::isalnum(static_cast<unsigned char>(scan[end])) || scan[end] == '_'))
            ++end;
        if (end > at + 1) names.push_back(scan.substr(at, end - at));
    }
    return names;
}

// Writes the line to the ACU's own port: up to five attempts, the port
// closed and opened again after each failure. An open shows nothing of the
// unit (a line that opens may still take nothing), so the reopens keep its
// alert; only a line written whole clears it.
void send_to_port(_hardware* device, const char* text) {
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        if (SendDataToPort(device, device->port_handle, device->port_number, text,
                           int(std::strlen(text)), 0) >= 0) {
            HardwareClearSystemAlert(device);
            return;
        }
        log_printf(3, 0, "", "SendDataToPort() data report error %s", HardwareErrnoText(device));
        HardwareDisablePort(device, 1, 1);
        {
            PortAlertKept kept;
            BannerOpenPort(device, 1);
        }
        platform::sleep_ms(600);
    }
}

}  // namespace

MessageGroupLists& message_group_lists() {
    return group_lists;
}

long acu_text_hash(const char* text) {
    std::int32_t sum = 0;
    for (std::int32_t i = 0; text && text[i]; ++i)
        sum += (i + 1) * std::int32_t(static_cast<signed char>(text[i]));
    return sum;
}

char* acu_number_text(long number, char* buffer, int size) {
    std::snprintf(buffer, std::size_t(size), "%ld", number);
    return buffer;
}

int acu_append_field(char* text, int size, const char* name, const char* value) {
    if (!value || !string_has_text(value, 10)) return 0;
    const std::string field =
        field_text(name, std::strlen(name)) + "=" + field_text(value, std::strlen(value)) + "\\";
    if (std::strlen(text) + field.size() > std::size_t(size - 1)) return -1;
    std::strcat(text, field.c_str());
    return 0;
}

void send_to_acu_device(_hardware* device, const char* data, int slot, int mode) {
    const long record = db_bann_getcur();
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 0, "send_to_acu_device", "%d %d", slot, mode);
    _bann* b = db_bann_record();
    const _syspa* sys = db_syspa_record();
    if (!device || !b) return;
    const std::string ccu = sys ? field_text(sys->ccu_name, sizeof sys->ccu_name) : "";
    if (ccu.empty()) {
        log_printf(3, 0, "", "send_to_acu_device() no CCU device name defined on System Parameters");
        return;
    }
    char text[ACU_TEXT_SIZE] = "\\";
    int overflow = 0;
    const auto add = [&](const char* name, const std::string& value) {
        overflow |= acu_append_field(text, ACU_TEXT_SIZE, name, value.c_str()) < 0;
    };
    if (mode == 4) {
        add("USEROPERATION", "LAUNCH");
        if (b->dbn_label[0] != '-') {
            char now[kDtsecSize], number[13] = {};
            datetime_now_dtsec(now);
            wtc_format_recordnumber(number, 12, record);
            const std::string label = std::string("-") + string_skip_blanks(now) + number;
            string_copy_pad(b->dbn_label, label.c_str(), sizeof b->dbn_label);
            db_bann_write();
        }
    } else {
        if (bann_field(&_bann::dbn_acu_reference) > 0 &&
            std::strncmp(device->node_name, "scSL", 4) == 0) {
            log_printf(3, 0, "", "CCU/ACU is the same skipping sending reply to '%s'",
                       field_text(device->device_id, 31).c_str());
            return;
        }
        add("USEROPERATION", "REPLY");
    }
    add("DIRECTORY", field_text(b->dbn_directory, 31));
    add("MESSAGENAME", field_text(b->dbn_name, 31));
    add("MESSAGELINE", message_line(*b));
    for (const auto& g : group_lists.sign) {
        if (!g[0]) break;
        add("SIGNGROUP", field_text(g, 31));
    }
    for (const auto& g : group_lists.audio) {
        if (!g[0]) break;
        add("AUDIOGROUP", field_text(g, 31));
    }
    char number[100];
    add("CALLMODE",
        acu_number_text(bann_field(&_bann::dbn_call_mode) | 0x40, number, sizeof number));
    add("DURATION", acu_number_text(bann_field(&_bann::dbn_duration), number, sizeof number));
    add("DURATIONMSGVAR", bann_field_text(&_bann::dbn_duration_variable));
    add("LABEL", field_text(b->dbn_label, 31));
    add("SUBJECT", bann_field_text(&_bann::dbn_subject));
    add("TESTOVERRIDE", BannerFlagLetterText(bann_field(&_bann::dbn_test_override)));
    add("ACU", field_text(device->device_id, 31));
    add("CCU", ccu);
    // Variables named by the linked message's text, read from this message's stream.
    const long stream = b->dbn_stream;
    const long linked = b->dbn_source_record;
    std::string linked_text;
    if (linked > 0 && db_bann_setcur(int(linked)) > 0) linked_text = message_line(*db_bann_record());
    db_bann_setcur(int(record));
    for (const std::string& name : variable_names(linked_text)) {
        char value[52] = {};
        if (name != "#wholemsg" &&
            StreamReadLaunchVariables(stream, name.c_str(), value, 51, nullptr) == 1)
            add(name.c_str() + 1, value);
        else if (mode == 0 && StreamReadAnswerVariables(stream, name.c_str(), value, 51) == 1)
            add(name.c_str() + 1, value);
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "%ld", acu_text_hash(text));
    add("HASH", hash);
    if (std::strlen(text) + 1 > ACU_TEXT_SIZE - 1) overflow = 1;
    else std::strcat(text, "~");
    if (overflow) {
        log_printf(3, 0, "", "send_to_acu_device() %s line too long, not sent",
                   field_text(device->device_id, 31).c_str());
        return;
    }
    if (banner_debug_level > 0 || diagnostic_label_enabled("acu"))
        log_printf(3, 0, "", "send_to_acu_device() %s", text);
    if (!banner_node_is_this_node(device->node_name)) {
        if (banner_check_client_active(device)) engine_services().send_to_banner_node(device, text, slot, mode);
        return;
    }
    if (banner_debug_level > 1)
        log_printf(3, 0, "", "send_to_acu_device() fd=%d '%s'.", device->port_handle, data ? data : "");
    if (device->port_handle < 0) return;
    if (device->device_route == 0) send_to_port(device, text);
    else if (device->device_route == 5)
        log_printf(3, 0, "", "send_to_acu_device() %s unsupported", field_text(device->device_id, 31).c_str());
    if (diagnostic_label_enabled("function_return")) log_printf(4, 0, "send_to_acu_device", "%d", 0);
}
