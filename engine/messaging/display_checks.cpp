// Message-display checks and their small actions (see display_checks.h).
#include "engine/messaging/display_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "engine/state/engine_clock.h"
#include "engine/media/media_players.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/launch_hook.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/node_delivery.h"
#include "engine/state/node_identity.h"
#include "engine/state/server_message_fields.h"
#include "engine/text/text_macros.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/option_letters.h"
#include "messages/record_accessors.h"

namespace {

constexpr int kAcuCount = 10;
long g_acus[kAcuCount] = {};

std::string message_pin() {
    const _bann* b = db_bann_record();
    return b ? trimmed(field_text(b->dbn_pin, sizeof b->dbn_pin)) : "";
}

bool owner_is(const _hardware* d, const std::string& pin) {
    return !pin.empty() && trimmed(field_text(d->owner, sizeof d->owner)) == pin;
}

// A list of visual groups holds the group (to its first empty entry); a
// list without a positive entry counts as empty.
bool in_list(const std::int32_t* list, long group, bool* empty) {
    for (int i = 0; i < 80 && list[i] != 0; ++i) {
        if (list[i] > 0) *empty = false;
        if (list[i] == group) return true;
    }
    return false;
}

}  // namespace

int BannerFindVirtualDisplay(long* record) {
    for (const _hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!TypeIsLumicaster(int(d->kind)) && !TypeIsTickerDisplay(int(d->kind))) continue;
        if (record) *record = d->record_number;
        return 1;
    }
    return 0;
}

int BannerDeviceOwnerMatch(const _hardware* device) {
    const std::string pin = message_pin();
    if (!device || pin.empty()) return 0;
    if (trimmed(field_text(device->windows_user, sizeof device->windows_user)) == pin) return 1;
    for (const char* personal : device->personal_pins)
        if (trimmed(field_text(personal, 12)) == pin) return 1;
    return 0;
}

int BannerPersonalDisplayMatch(const _hardware* device) {
    if (!device || !TypeIsTickerDisplay(int(device->kind))) return 0;
    const bool personal = BannerFlagLetter(bann_field(&_bann::dbn_personal_option)) == 'Y' ||
                          BannerOptionIsYesOrG() != 0;
    if (!personal) return 0;
    return owner_is(device, message_pin()) || BannerDeviceOwnerMatch(device) ? 1 : 0;
}

int BannerPersonalMediaMatch(const _hardware* device) {
    if (!device) return 0;
    const int kind = int(device->kind);
    if (!TypeIsTickerDisplay(kind) && !TypeIsLumicaster(kind)) return 0;
    if (BannerFlagLetter(bann_field(&_bann::dbn_camera_option)) != 'Y') return 0;
    return owner_is(device, message_pin()) ? 1 : 0;
}

void BannerUpdatePersonalMediaPlayers() {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (TypeIsLumicaster(int(d->kind)) && BannerPersonalMediaMatch(d)) BannerSetDeviceUpdate(d);
}

int BannerMessageUserSite() {
    const _bann* b = db_bann_record();
    if (!b) return 0;
    const int staff = db_staff_getcur();
    int site = ListFindUserSite(message_pin().c_str());
    if (site <= 0) site = ListFindUserSite(trimmed(field_text(b->dbn_launched_by, 11)).c_str());
    if (staff > 0) db_staff_setcur(staff);
    return site;
}

int BannerMessageExpired() {
    const _bann* b = db_bann_record();
    if (!launch_flag || !b) return 0;
    const int index = BannerExpireIntervalIndex();
    if (index < 1 || index > 5) return 0;
    const long launched = std::atol(std::string(b->dbn_launch_dtsec, 11).c_str());
    return launched + index * 60L < banner_current_time() ? 1 : 0;
}

void BannerRememberAcu(const _hardware* device) {
    if (!device || device->kind != kinds::acu || device->record_number <= 0) return;
    for (long& entry : g_acus) {
        if (entry == device->record_number) return;
        if (entry == 0) {
            entry = device->record_number;
            return;
        }
    }
}

const long* banner_acu_table() {
    return g_acus;
}

void banner_acu_table_reset() {
    for (long& entry : g_acus) entry = 0;
}

void BannerExternalStrobe(int event, const char* group_name, long group_record) {
    const std::string group = group_name ? group_name : "";
    if (group == " - MULTIPLE -                 " || group == "NO SIGNS                      " ||
        launch_flag || event < 4 || event > 7)
        return;
    const _syspa* sys = db_syspa_record();
    // Events 4 to 7 sound the system's external tones 1 to 4.
    constexpr uint8_t _syspa::*kTones[] = {&_syspa::external_tone1, &_syspa::external_tone2,
                                           &_syspa::external_tone3, &_syspa::external_tone4};
    const int code = sys ? sys->*kTones[event - 4] : 0;
    _wtc* w = db_wtc_record();
    if (!w) return;
    const _wtc kept = *w;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->kind != kinds::external_strobe) continue;
        bool empty = true;
        const bool listed = in_list(d->groups[0], group_record, &empty) ||
                            in_list(d->groups[1], group_record, &empty);
        char text[80];
        std::snprintf(text, sizeof text, "{%s,%d}", trimmed(field_text(group.c_str(), group.size())).c_str(),
                      code);
        // Only a known all-signs group reaches every strobe: a group record
        // of 0 names no group, even while "ALL SIGNS" does not exist.
        const long all_signs = banner_default_groups().all_signs;
        if ((!listed || empty) && !(all_signs > 0 && group_record == all_signs)) {
            log_printf(3, 1, "", "External strobe NOT sent for visual group %s and %s",
                       group.c_str(), hardware_report_port(d));
            continue;
        }
        if (banner_check_client_active(d)) {
            std::memset(w, 0, sizeof *w);
            string_copy_max(wtc_pending_text, text, int(sizeof wtc_pending_text));
            string_copy_max(wtc_pending_node, d->node_name, int(sizeof wtc_pending_node));
            wtc_pending_record = d->record_number;
            w->dwc_record_num = d->record_number;
            if (command_wtc(WtcAction::add, WtcCommand::ES, WtcProcess::BB, WtcProcess::BB,
                            d->banner_pid, d->banner_wpid) != 0)
                wtc_write_error_log("support", __LINE__);
        } else {
            banner_launch_system_message("EXTERNAL STROBE               ");
            log_printf(3, 1, "", "Error External strobe not sent client %s not active %s",
                       trimmed(field_text(d->node_name, sizeof d->node_name)).c_str(), text);
        }
    }
    *w = kept;
}

void banner_process_event(long record) {
    auto cancel = [](_hardware* d, int slot) {
        d->pending_sound = 0;
        if (diagnostic_label_enabled("flash_duration"))
            log_printf(3, 1, "", "banner_process_event() flasher duration cancel for %s.",
                       trimmed(field_text(d->device_id, sizeof d->device_id)).c_str());
        send_to_banner_node(d, "", slot, kDeliverFlashers);
    };
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (IPSpeakerAudioOnly(d, 1, record)) {
            cancel(d, -1);
        } else if (TypeIsANDIPSpeakerSign(int(d->kind)) && d->display_slots) {
            for (int i = 0; i < d->slot_count && i < HARDWARE_SLOT_COUNT; ++i)
                if (d->display_slots[i].record == record) {
                    cancel(d, i);
                    break;
                }
        }
    }
}

void BannerSendDecodedText(_hardware* device, const char* text) {
    if (!device || !banner_check_client_active(device)) return;
    char decoded[347] = "";
    string_copy_max(decoded, text ? text : "", int(sizeof decoded));
    banner_decode_message_macros(decoded, int(sizeof decoded));
    send_to_banner_node(device, decoded, 0, kDeliverMessage);
}

void check_resend_current_message() {
    const _bann* b = db_bann_record();
    if (!b) return;
    const std::string name = trimmed(field_text(b->dbn_name, 30));
    const std::string directory = trimmed(field_text(b->dbn_directory, 30));
    const _syspa* sys = db_syspa_record();
    // A message without a name is nobody's default (blank fields would match).
    if (name.empty()) return;
    const bool system_default =
        sys && name == trimmed(field_text(sys->default_message_name, 30)) &&
        directory == trimmed(field_text(sys->default_message_directory, 30));
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!RecordHasMessageSlots(d)) continue;
        if (system_default || (name == trimmed(field_text(d->default_message, 30)) &&
                               directory == trimmed(field_text(d->default_directory, 30))))
            BannerSetDeviceUpdate(d);
    }
}

void banner_live_video_stop_url(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    char server[101] = "";
    BannerClientServerName(server, sizeof server);
    const _bann* b = db_bann_record();
    std::string created = b ? std::string(b->dbn_created_dtsec,
                                          strnlen(b->dbn_created_dtsec, sizeof b->dbn_created_dtsec))
                            : std::string();
    created.erase(0, created.find_first_not_of(' ') == std::string::npos
                         ? created.size()
                         : created.find_first_not_of(' '));
    std::snprintf(buffer, size_t(size),
                  "https://%s/~tollgar/bin/tgquenat%s.cgi?livevideosource_03D_1_023_qrv-stop_03D_1_"
                  "023_qrv-id_03D_Name-%ld.%s",
                  server, TimeShareGetDotName(), long(db_bann_getcur()), created.c_str());
}
