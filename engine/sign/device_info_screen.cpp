// The device information screen (see device_info_screen.h).
#include "engine/sign/device_info_screen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hardware_record.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/people/list_record.h"
#include "devices/sign_markup.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/sign_format.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "foundation/strings.h"

namespace {

constexpr char COLOUR = 0x1C;
constexpr int kGroupsShown = 12;

int g_background = 0;  // the message's background letter, for the Phoenix pairs

// Text in one colour to every buffer: the Adaptive codes, the markup's
// ESC C, the Phoenix pairs with the mask letter.
void append_all(const std::string& text, char phoenix_mask) {
    SignTextBuffers& b = sign_text_buffers();
    sign_text_append_adaptive(text.c_str());
    sign_text_append(b.markup, text.c_str());
    sign_text_append(b.ticker, text.c_str());
    sign_text_append(b.plain, text.c_str());
    const std::string mask(text.size(), phoenix_mask), fonts(text.size(), 'N');
    phoenix_pairs_append(b.phoenix, SIGN_TEXT_SIZE, text.c_str(), mask.c_str(), fonts.c_str(),
                         g_background);
    phoenix_pairs_append(b.phoenix5010, SIGN_TEXT_SIZE, text.c_str(), mask.c_str(), fonts.c_str(),
                         g_background);
}

void item(const char* label, const std::string& value, const char* separator) {
    append_all(std::string(label) + value + separator, 'R');
}

void identity_screen(_hardware* device, _hard& h) {
    const char red[3] = {SIGN_ESC, 'C', 'R'};
    sign_text_append(sign_text_buffers().markup, std::string(red, 3).c_str());
    item("Node:", trimmed(field_text(h.node_name, sizeof h.node_name)), ",");
    item("Type:", trimmed(field_text(h.device_type, sizeof h.device_type)), ",");
    item("ID:", trimmed(field_text(h.deviceid, sizeof h.deviceid)), ",");
    item("Dev Addr:", trimmed(field_text(h.atch_dev_adr, sizeof h.atch_dev_adr)), ",");
    item("Port:", trimmed(field_text(h.comm_port, sizeof h.comm_port)), " ");
    if (int(device->kind) == kinds::and_ip_speaker_sign &&
        !string_has_text(h.terminal_server_ip, 16) && device->ip_address[0]) {
        string_copy_pad(h.terminal_server_ip, device->ip_address, int(sizeof h.terminal_server_ip));
        char port[8];
        std::snprintf(port, sizeof port, "%d", device->ip_port);
        string_copy_pad(h.terminal_server_port, port, int(sizeof h.terminal_server_port));
    }
    if (string_has_text(h.terminal_server_ip, 16))
        item("IP:",
             trimmed(field_text(h.terminal_server_ip, sizeof h.terminal_server_ip)) + "," +
                 trimmed(field_text(h.terminal_server_port, sizeof h.terminal_server_port)),
             " ");
}

void group_screen(const _hardware* device) {
    const char red[3] = {SIGN_ESC, 'C', 'R'};
    sign_text_append(sign_text_buffers().markup, std::string(red, 3).c_str());
    append_all("Visual Groups:", 'R');
    int shown = 0;
    for (int list = 0; list < 2 && shown < kGroupsShown; ++list) {
        const int limit = list == 0 ? kGroupsShown : 80;
        for (int i = 0; i < limit && shown < kGroupsShown; ++i) {
            const int record = device->groups[list][i];
            if (record <= 0 || db_list_setcur(record) <= 0) continue;
            const _list* l = db_list_record();
            if (!l || !string_has_text(l->dls_name, 31)) continue;
            BannerDeviceInfoAppendGroup(shown > 0, 0);
            ++shown;
        }
    }
    SignTextBuffers& b = sign_text_buffers();
    phoenix_pairs_append(b.phoenix, SIGN_TEXT_SIZE, "    ", "YYYY", "NNNN", g_background);
    phoenix_pairs_append(b.phoenix5010, SIGN_TEXT_SIZE, "    ", "YYYY", "NNNN", g_background);
}

}  // namespace

int BannerDeviceInfoAppendGroup(int not_first, int) {
    SignTextBuffers& b = sign_text_buffers();
    const _list* l = db_list_record();
    if (!l) return 1;
    std::string name =
        (not_first ? "," : "") + trimmed(field_text(l->dls_name, sizeof l->dls_name));
    const std::string amber_a{COLOUR, '3'}, amber_b{COLOUR, '8'};
    const char amber_m[4] = {SIGN_ESC, 'C', 'A', 0};
    sign_text_append(b.adaptive, (amber_a + name).c_str());
    sign_text_append(b.betabrite, (amber_b + name).c_str());
    sign_text_append(b.markup, amber_m);
    sign_text_append(b.markup, name.c_str());
    sign_text_append(b.ticker, name.c_str());
    sign_text_append(b.plain, name.c_str());
    const std::string mask(name.size(), 'Y'), fonts(name.size(), 'N');
    phoenix_pairs_append(b.phoenix, SIGN_TEXT_SIZE, name.c_str(), mask.c_str(), fonts.c_str(),
                         g_background);
    phoenix_pairs_append(b.phoenix5010, SIGN_TEXT_SIZE, name.c_str(), mask.c_str(), fonts.c_str(),
                         g_background);
    return 1;
}

int BannerDeviceInfoScreen(_hardware* device, int identity) {
    if (!device) return 0;
    init_text_buffers(device);
    _hard* h = db_hard_record();
    const _bann* m = db_bann_record();
    g_background = m ? m->dbn_opt_1436[4] : 0;
    if (h && db_hard_setcur(device->record_number) > 0) {
        sign_font_codes_append(m ? m->dbn_num_1164 & 0xFF : 0);
        // The screen is drawn in red and amber whatever the message's colour.
        sign_text_append_adaptive(std::string{COLOUR, '1'}.c_str());
        if (identity)
            identity_screen(device, *h);
        else
            group_screen(device);
    }
    terminate_text_buffers();
    return 0;
}

int BannerShowDeviceInfo(_hardware* device, int on) {
    return BannerDeviceInfoScreen(device, on ? 1 : 0);
}
