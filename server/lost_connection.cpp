// The lost-connection notice of a node's sync (see lost_connection.h).
#include "server/lost_connection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "devices/type_predicates.h"
#include "foundation/config.h"
#include "foundation/datetime.h"

namespace {

void set_code(char field[3], const char* code) {
    field[0] = code[0];
    field[1] = code[1];
    field[2] = '\0';
}

// Blank-padded to the field's width, as the record's texts stand.
template <size_t N>
void put_padded(char (&field)[N], const char* text, size_t width) {
    std::memset(field, ' ', width);
    std::memcpy(field, text, std::min(std::strlen(text), width));
    if (width < N) std::memset(field + width, 0, N - width);
}

_wtc cs_record(const ServerDevice& device, int kind) {
    _wtc cs{};
    set_code(cs.dwc_msg_destin, "BB");
    set_code(cs.dwc_msg_source, "BB");
    set_code(cs.dwc_rec_type, "CS");
    std::memcpy(cs.dwc_priority, "997", 4);
    datetime_now_dtsec(cs.dwc_dtsec);
    char code[11];
    HardwareKindCode(code, kind);
    // The node reads the kind code from the second node name; the kind
    // number and the code also travel where the server's engine puts them.
    put_padded(cs.dwc_return_node, code, 15);
    put_padded(cs.dwc_guon_table, code, 11);
    cs.dwc_flag = kind;
    cs.dwc_operation = 255;
    cs.dwc_record_num = int32_t(device.recno);
    // A ticker's text begins with the letter of the line it goes to (line 0),
    // as every text for a virtual sign does; other signs take the plain text.
    std::string text = TypeIsTickerDisplay(kind) ? "0" : "";
    text += kServerLostConnectionText;
    std::memcpy(cs.dwc_msg_buffer, text.c_str(), text.size() + 1);
    return cs;
}

}  // namespace

std::vector<_wtc> server_lost_connection_records(const std::vector<ServerDevice>& devices) {
    std::vector<_wtc> out;
    if (config_get_int(nullptr, "LOST_CONNECTION_NOTIFY", 0) == 0) return out;
    for (int c = 0; c < kLostNoticeClassCount; ++c) {
        const KindPredicate in_class = LostNoticeClass(c);
        for (const ServerDevice& d : devices) {
            const int kind = int(HardwareKindIndex(d.rec.device_type));
            if (kind == kinds::none || !in_class(kind)) continue;
            out.push_back(cs_record(d, kind));
            break;
        }
    }
    return out;
}
