// The paging command "VP" (see paging_command.h).
#include "engine/paging/paging_command.h"

#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/system/wtc.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
#include "engine/paging/kept_pages.h"
#include "engine/state/device_drivers.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

// The page as the virtual pager lists it: the date and time the page was
// sent (the record's own stamp; now when it carries none), two blanks and
// its text. A page read later than it came (a node that was away) still
// says when it was sent.
std::string virtual_page_line(const _wtc& w) {
    char stamp[kDtsecSize];
    string_copy_max(stamp, w.dwc_dtsec, int(sizeof stamp));
    if (!string_has_text(stamp, int(sizeof stamp))) datetime_now_dtsec(stamp);
    char date[16] = "", time[16] = "";
    datetime_from_dtsec("DD-SSS-YY", "HH:MM am", nullptr, date, time, stamp);
    const std::string text(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer));
    return std::string(date) + " " + time + "  " + text;
}

}  // namespace

_hardware* BannerFindTransmitter(const char* node_name, int port, long record_number) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->port_number != port || d->record_number != record_number) continue;
        if (string_compare_n_trimmed(d->node_name, node_name ? node_name : "", 16) != 0) continue;
        if (HardwareIsPagingTransmitter(HardwareKindCode(nullptr, int(d->kind)))) return d;
    }
    return nullptr;
}

int banner_paging_command() {
    _wtc* record = db_wtc_record();
    if (!record) return kPageHandled;
    _wtc& w = *record;
    char kind_code[sizeof w.dwc_return_node];
    string_copy_max(kind_code, w.dwc_return_node, int(sizeof kind_code));
    char pin[sizeof w.dwc_data];
    string_copy_max(pin, w.dwc_data, int(sizeof pin));
    if (HardwareKindIndex(kind_code) == kinds::virtual_pager) {
        GuiVirtualPagerShow();
        // Unlike the opening of the device, a page for the user: the pager
        // window lists its text.
        if (!GuiVirtualPagerPage(virtual_page_line(w).c_str())) {
            // The pager never took it (the node is stopping): the record is
            // not carried out, and the server, which has no confirmation of
            // it, hands it out again once the node is back.
            log_printf(3, 1, "", "VIRTUAL PAGE NOT SHOWN PIN=%s (%s): the pager did not take it",
                       pin, w.dwc_msg_buffer);
            return kPageVirtualNotShown;
        }
        log_printf(3, 1, "", "VIRTUAL PAGE OK PIN=%s (%s)", pin, w.dwc_msg_buffer);
        return kPageVirtual;
    }
    _hardware* transmitter =
        BannerFindTransmitter(wtc_node_name, w.dwc_comm_port, w.dwc_record_num);
    if (!transmitter) {
        log_printf(3, 1, "", "NO TRANSMITTER FOUND VPAGE COMM %d RECORD %ld", int(w.dwc_comm_port),
                   long(w.dwc_record_num));
        return kPageHandled;
    }
    // Pages that failed while the line was down go first, in their order; a
    // new page waits behind those that still cannot go.
    if (banner_pages_kept(transmitter->record_number)) {
        banner_page_again(transmitter);
        if (banner_pages_kept(transmitter->record_number)) {
            banner_keep_failed_page(transmitter, w);
            return kPageHandled;
        }
    }
    char from_pin[sizeof w.dwc_from_pin], guon[sizeof w.dwc_guon_table];
    string_copy_max(from_pin, w.dwc_from_pin, int(sizeof from_pin));
    string_copy_max(guon, w.dwc_guon_table, int(sizeof guon));
    device_drivers().send_page(transmitter, w.dwc_msg_buffer, pin, from_pin, guon, w.dwc_pid_or_pin,
                     w.dwc_expect_return, w.dwc_baudrate, w.dwc_sound_with_message, w.dwc_zone,
                     w.dwc_message_type, w.dwc_hard_recno);
    return kPageHandled;
}
