// Message display and destination resolution (see message_display.h).
//
// display_message walks the devices in list order; each device takes the
// message at most once per launch (its done flag). Each device is handed the
// message by its family's row, which the family's driver module registers:
// the choice of buffer and writer per family sits with the family.
#include "engine/messaging/message_display.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/schedules/date.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/paging/page_texts.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/start_services.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/display_checks.h"
#include "engine/sign/device_fifo.h"
#include "engine/sign/device_info_screen.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/node_delivery.h"
#include "engine/sign/sign_format.h"
#include "engine/sign/slot_display.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_run.h"
#include "engine/state/server_message_fields.h"
#include "engine/text/sign_buffers.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/lists.h"
#include "messages/option_letters.h"
#include "messages/record_accessors.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"

namespace {

// The texts a destination placeholder is compared with (30 characters).
enum class Destination { staff, sender, choose, variable, other };
struct destination_row {
    const char* text;
    Destination kind;
};
constexpr destination_row kDestinations[] = {
    {"STAFF LOCATION", Destination::staff},
    {"LOCATION OF PERSON SENDING TO", Destination::staff},
    {"SENDER LOCATION", Destination::sender},
    {"CHOOSE", Destination::choose},
};

Destination destination_of(const char* field) {
    if (field[0] == '#') return Destination::variable;
    char padded[31];
    for (const destination_row& row : kDestinations) {
        string_copy_pad(padded, row.text, sizeof padded);
        if (std::strncmp(field, padded, 30) == 0) return row.kind;
    }
    return Destination::other;
}

// Writes the resolved group into the output and the message's field.
void store_destination(char* output, const char* group) {
    _bann* b = db_bann_record();
    string_copy_pad(output, group, 31);
    std::memcpy(b->dbn_sign_group, output, 31);
    db_bann_write();
}

}  // namespace

void display_resolve_destination(char* output) {
    _bann* b = db_bann_record();
    if (!b || !output) return;
    const Destination kind = destination_of(b->dbn_sign_group);
    if (kind == Destination::variable) {
        char name[21];
        std::memcpy(name, b->dbn_sign_group, 20);
        name[20] = 0;
        string_trim_blanks(name);
        const char* value = VariableArrayValue(launch_variables(), name);
        char group[31] = {};
        string_copy_max(group, string_skip_blanks(value ? value : ""), sizeof group);
        store_destination(output, group);
        return;
    }
    if (kind == Destination::other) return;
    const std::string pin = kind == Destination::sender ? bann_field_text(&_bann::dbn_launched_by)
                                                        : bann_field_text(&_bann::dbn_pin);
    if (db_staff_find_pin(pin.c_str()) > 0) {
        char group[31] = {};
        std::memcpy(group, db_staff_record()->dsf_sign_group, 30);
        store_destination(output, group);
    } else {
        log_printf(3, 0, "", "display_resolve_destination() unknown PIN=%s.", pin.c_str());
        store_destination(output, "NO SIGNS");
    }
    if (kind == Destination::choose) return;
    char value[52] = {};
    if (StreamReadLaunchVariables(b->dbn_stream, "#destin", value, sizeof value, nullptr) == 1) {
        if (_forw* f = db_forw_record()) {
            string_copy_pad(f->dfw_value, output, sizeof f->dfw_value);
            db_forw_write();
        }
    }
}

namespace {

// The device's display slots hold the record.
bool device_shows(const _hardware* d, long record) {
    for (int n = 0; d->display_slots && n < d->slot_count && n < HARDWARE_SLOT_COUNT; ++n)
        if (d->display_slots[n].record == record) return true;
    return false;
}

// The sign group last handed to the file-transfer devices (and taken by the
// node of one of them).
char last_transfer_group[31];

// The display plays a video of this message (option 2483, a ticker or media
// display whose media text names the message's directory) while neither this
// server nor the device has a video player of its own: the video is stopped.
bool plays_video_here(const _hardware* d) {
    if (banner_gstreamer_present() || banner_vlc_present()) return false;
    const int kind = int(d->kind);
    if (bann_field(&_bann::dbn_camera_option) != 'Y' ||
        !(TypeIsTickerDisplay(kind) || TypeIsLumicaster(kind)))
        return false;
    for (std::uint8_t player : d->players)
        if (player) return false;
    // The device's media text: the directory of what it plays.
    std::string media(d->input_directory, strnlen(d->input_directory, sizeof d->input_directory));
    while (!media.empty() && media.back() == ' ') media.pop_back();
    return !media.empty() && media == bann_field_text(&_bann::dbn_directory);
}

}  // namespace

void display_message(int new_launch, _hardware* device, int sequence, int sound_code,
                     int, const char* sign_group, int show_id_on, int show_id_off,
                     int stop_after_id, int, int, int* displayed, const char*, int, int fifo,
                     int force, int) {
    if (!db_bann_record()) return;
    const int group = ListFindSignGroup(sign_group ? sign_group : "");
    const std::string pin = bann_field_text(&_bann::dbn_pin);
    const long record = db_bann_getcur();
    const int priority = bann_field(&_bann::dbn_priority);
    const bool redisplay = banner_restart_redisplay_active() != 0;
    const DeviceDrivers& drivers = device_drivers();
    SignTextBuffers& texts = sign_text_buffers();
    for (_hardware* d = device ? device : banner_get_hardware_list(); d;
         d = device ? nullptr : d->next) {
        if (new_launch > 0) d->display_done[0] = d->display_done[1] = 0;
        if (!fifo && plays_video_here(d))
            drivers.send_to_virtual(d, banner_engine_texts().video_stop, -1, kDeliverDirect);
        if (d->display_done[1]) continue;
        const int kind = int(d->kind);
        // A pushed inbox of the message's person is only refreshed.
        if (kind == kinds::push_inbox && !pin.empty() &&
            std::string(d->owner, strnlen(d->owner, 11)).rfind(pin, 0) == 0) {
            if (sequence < 0) d->inbox_refresh = 1;
            continue;
        }
        if (TypeIsSchoolMessenger(kind)) {
            char padded[31];
            string_copy_pad(padded, sign_group ? sign_group : "", sizeof padded);
            bool member = false;
            for (int i = 0; i < GROUP_LIST_SIZE && d->groups[0][i]; ++i) member |= d->groups[0][i] == group;
            if (std::strncmp(padded, last_transfer_group, 30) != 0 && member) {
                // Only a transfer its node took counts as handled: one it
                // refused (the node not connected) is made again by the
                // group's next message, not passed over as done before.
                if (engine_services().send_to_banner_node(d, texts.plain, sequence,
                                                          kDeliverBackground) == 0)
                    std::memcpy(last_transfer_group, padded, sizeof padded);
                d->display_done[1] = 1;
            }
            continue;
        }
        // The display-interval check holds a device back only while it keeps
        // a display interval of its own; no device record carries one, so
        // the check never skips here.
        if (redisplay && device_shows(d, record)) continue;
        if (!find_address(d, group, -1, 0, 0, 0, 0) && !force) continue;
        if (d->screen_control) {
            display_log_screen_control(d, "clearing");
            d->screen_control = 0;
        }
        BannerRememberAcu(d);
        if (show_id_on || show_id_off) BannerShowDeviceInfo(d, show_id_on);
        if (stop_after_id) break;
        if (TypeIsLinePrinter(kind)) {
            if (!redisplay && sequence < 0) engine_services().send_to_banner_node(d, texts.plain, 0, kDeliverMessage);
            d->display_done[1] = 1;
            continue;
        }
        if (!RecordHasMessageSlots(d)) continue;
        // Into the fifo: asked for, hidden on a screen during the redisplay,
        // or a message with an expiry interval during the redisplay.
        const bool hidden = redisplay && TypeIsTickerDisplay(kind) &&
                            db_date_message_hidden(record, d->record_number) > 0;
        if (fifo || hidden || (redisplay && BannerExpireIntervalIndex() > 0)) {
            assign_fifo_seq_num_and_load_data(d, hidden ? kFifoHiddenOnScreen : kFifoWaiting, 0);
            d->display_done[1] = 1;
            continue;
        }
        if (!device && priority > 0 && priority >= d->priority_level && priority >= d->min_priority) {
            d->priority_level = priority;
            PriorityPushLowerPriorityMessages(d, 0, bann_field(&_bann::dbn_priority_letter));
        }
        int slot = sequence;
        if (slot < 0) {
            slot = assign_seq_number(d, priority);
            if (slot < 0) {
                // No free slot: the message waits in the fifo.
                assign_fifo_seq_num_and_load_data(d, kFifoWaiting, 0);
                d->display_done[1] = 1;
                continue;
            }
            load_banner_data(d, slot, 0, -1, 0);
            d->display_slots[slot].sequence_exclude = 0;
        }
        // A message shown again in the slot it already has counts as a
        // restart only on a device with a restart window; no device record
        // carries one, so nothing is counted.
        if (displayed) *displayed = 1;
        display_slot_step(d, slot, group, true, sound_code);
        d->display_done[1] = 1;
    }
    if (sequence < 0) BannerExternalStrobe(sound_code, sign_group ? sign_group : "", group);
}
