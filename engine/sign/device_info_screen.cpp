// The device information screen (see device_info_screen.h).
#include "engine/sign/device_info_screen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/records/hardware_record.h"
#include "database/records/list_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/sign_format.h"
#include "engine/state/sign_text_items.h"
#include "foundation/strings.h"

namespace {

constexpr int kGroupsShown = 12;

int g_background = 0;  // the message's background letter, for the signs that draw it

// One text of the screen to the engine's texts and the families' encoders.
void screen_text(const std::string& text, bool group) {
    SignTextItem it{SignItem::ScreenText};
    it.text = text;
    it.flag = group;
    it.value = g_background;
    sign_text_encode({it});
}

void item(const char* label, const std::string& value, const char* separator) {
    screen_text(std::string(label) + value + separator, false);
}

void identity_screen(_hardware* device, _hard& h) {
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
    screen_text("Visual Groups:", false);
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
    SignTextItem end{SignItem::ScreenEnd};
    end.value = g_background;
    sign_text_encode({end});
}

}  // namespace

int BannerDeviceInfoAppendGroup(int not_first, int) {
    const _list* l = db_list_record();
    if (!l) return 1;
    screen_text((not_first ? "," : "") + trimmed(field_text(l->dls_name, sizeof l->dls_name)),
                true);
    return 1;
}

int BannerDeviceInfoScreen(_hardware* device, int identity) {
    if (!device) return 0;
    init_text_buffers(device);
    _hard* h = db_hard_record();
    const _bann* m = db_bann_record();
    g_background = m ? m->dbn_opt_1436[4] : 0;
    if (h && db_hard_setcur(device->record_number) > 0) {
        // The screen is drawn in the message's font, in red and amber
        // whatever the message's colour.
        SignTextItem screen{SignItem::Screen};
        screen.font = m ? m->dbn_num_1164 & 0xFF : 0;
        sign_text_encode({screen});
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
