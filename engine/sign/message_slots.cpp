// Message slots of display devices (see message_slots.h).
//
// A slot copies what the engine needs of the current message record. Where
// the message record gives a field no fixed place of its own, the slot reads
// it from these bytes of the record (one table, so that the writers of
// messages and this loader agree):
//   text colour letter      the first letter of the colour line (498)
//   background colour       1440        zone                  1441
//   display option          1442        display limit         1443
//   display mode, second    276, 277    display byte          1602
//   yes/no option           1174        play time             2624 (32-bit)
//   linked record           1128        parent record         2672 (32-bit)
//   hold time               1204        media kind            2611
//   target device           2684        sound name            1336 (7)
#include "engine/sign/message_slots.h"
#include "engine/timers/engine_timers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "devices/type_predicates.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "engine/state/engine_clock.h"
#include "engine/sign/device_fifo.h"
#include "engine/state/message_numbers.h"
#include "engine/text/sign_buffers.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/media_records.h"
#include "messages/message_options.h"
#include "messages/option_letters.h"

int launch_flag = 0;
int banner_message_deleted = 0;

namespace {

constexpr int kSortBase = 1999999999;
constexpr double kDefaultPlaytimeExtra = 1.176;
constexpr long kMegabyte = 1048576;

// The sound names of a message, by sound index.
constexpr const char* kSoundNames[] = {"NONE   ", "TONE 1 ", "TONE 2 ", "TONE 3 ", "EXTRN 1",
                                       "EXTRN 2", "EXTRN 3", "EXTRN 4", "FLSH1__", "FLSH_2_",
                                       "FLSH__3", "FLSH12_", "FLSH1_3", "FLSH_23", "FLSH111",
                                       "STROBE ", "CHOOSE "};

// The message kinds whose slots carry the schedule of the current event.
constexpr const char* kScheduledKinds[] = {"SC", "SL", "VL"};

constexpr const char* kMenuDirectory = "SYSTEM.DEFAULT                ";
constexpr const char* kMenuName = "LUMICASTER MENU               ";
constexpr int kMenuMediaKind = 7;
constexpr int kPresentationKind = 2;

bool g_extra_read = false;
double g_extra = kDefaultPlaytimeExtra;

void trace_start(const char* name) {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, name, "%s", "");
}

// A record text of `width` bytes into out (out_size), never reading past
// the field: a stored field need not end with a NUL.
void copy_field(char* out, int out_size, const char* field, int width) {
    const size_t n = std::min(strnlen(field, size_t(width)), size_t(out_size - 1));
    std::memcpy(out, field, n);
    out[n] = 0;
}

long field_number(const char* field, int width) {
    char text[16];
    copy_field(text, int(sizeof text), field, width);
    return std::atol(text);
}

bool is_menu_message(const _bann* b) {
    return std::strncmp(b->dbn_directory, kMenuDirectory, 30) == 0 &&
           std::strncmp(b->dbn_name, kMenuName, 30) == 0;
}

int sound_index(const _bann* b) {
    for (int i = 0; i < int(std::size(kSoundNames)); ++i)
        if (std::strncmp(b->dbn_sound_options, kSoundNames[i], 7) == 0) return i;
    return 0;
}

bool scheduled_kind(const _bann* b) {
    for (const char* k : kScheduledKinds)
        if (std::strncmp(b->dbn_kind, k, 2) == 0) return true;
    return false;
}

int slot_count(const _hardware* device) {
    return std::min<int>(device->slot_count, HARDWARE_SLOT_COUNT);
}

bool shown(const _board& b) {
    return b.record > 0 && b.display_state == 0;
}

// The presentation's play time grown by the configured seconds per whole
// megabyte of its file.
void add_presentation_time(_board* e, long record) {
    if (e->media_kind != kPresentationKind || e->play_time <= 0) return;
    if (BannerFindMediaRecord(record, e->name) <= 0) return;
    const long size = SystemFileSize(banner_media_path(), nullptr);
    if (size <= 0) return;
    e->play_time = std::int32_t(e->play_time + media_playtime_extra() * double(size / kMegabyte));
}

void load_screen_templates(_board* e) {
    for (int i = 0; i < 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "screen_template_destin_%d", i + 1);
        banner_message_option_text(name, e->destinations[i], int(sizeof e->destinations[i]));
    }
}

}  // namespace

double media_playtime_extra() {
    if (!g_extra_read) {
        g_extra_read = true;
        char text[40] = "";
        g_extra = kDefaultPlaytimeExtra;
        if (config_get_key(nullptr, "MEDIA_PLAYTIME_EXTRA", text, int(sizeof text)) == 0 && text[0])
            g_extra = std::max(0.0, std::atof(text));
    }
    return g_extra;
}

void message_slots_reset_config() {
    g_extra_read = false;
}

int load_banner_data(_hardware* device, int slot, int display_code, int fifo_index,
                     long display_key) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "load_banner_data", "%d, %d, %d, %ld", slot, display_code, fifo_index,
                   display_key);
    _bann* b = db_bann_record();
    if (!device || !device->display_slots || !device->fifo || !b) return -1;
    // An index outside the arrays would write over other memory.
    if (slot >= HARDWARE_SLOT_COUNT ||
        (slot < 0 && (fifo_index < 0 || fifo_index >= HARDWARE_FIFO_COUNT))) {
        log_printf(3, 1, "", "load_banner_data() bad slot %d fifo %d for %s", slot, fifo_index,
                   device->device_id);
        return -1;
    }
    _board* e = slot >= 0 ? &device->display_slots[slot] : &device->fifo[fifo_index];
    const long launch = field_number(b->dbn_launch_dtsec, int(sizeof b->dbn_launch_dtsec));
    long now = 0;
    banner_now_dtsec(&now, nullptr);
    const long start = launch_flag ? launch : now;
    e->start_time = std::int32_t(start);
    e->sort_key = std::int32_t(kSortBase - start);
    if (e->first_start == 0) {
        e->display_key = std::int32_t(display_key);
        e->first_start = std::int32_t(start);
        const int hold = b->dbn_num_1204;
        // During a launch the first priority holds for the hold time after
        // the launch; a message launched longer ago starts at its second.
        e->priority = !launch_flag || launch + hold > banner_current_time() ? b->dbn_limit_1196
                                                                            : b->dbn_limit_1200;
        e->duration = b->dbn_duration;
        e->hold_time = hold;
        e->priority2 = std::int16_t(b->dbn_limit_1200);
        if (e->duration > 0 && e->duration < e->hold_time) e->duration = e->hold_time;
    }
    e->sound_index = std::uint8_t(sound_index(b));
    e->display_code = std::int16_t(display_code);
    e->display_state = 0;
    e->road_690 = 0;
    e->road_692[0] = e->road_692[1] = 0;
    e->media_kind = b->dbn_display_code;
    if (is_menu_message(b)) e->media_kind = kMenuMediaKind;
    copy_field(e->directory, int(sizeof e->directory), b->dbn_directory,
               int(sizeof b->dbn_directory));
    copy_field(e->name, int(sizeof e->name), b->dbn_name, int(sizeof b->dbn_name));
    copy_field(e->pin, 12, b->dbn_pin, int(sizeof b->dbn_pin));
    e->road_708 = 0;
    e->option_letter = BannerFlagLetter(b->dbn_opt_1174);
    char device_id[32];
    copy_field(device_id, int(sizeof device_id), b->dbn_device_id, int(sizeof b->dbn_device_id));
    e->device_record = string_has_text(device_id, int(sizeof device_id) - 1)
                           ? std::max(0, db_hard_find_deviceid(b->dbn_device_id, 1))
                           : 0;
    e->display_byte = b->dbn_opt_1594[8];
    e->target_device = b->dbn_num_2684;
    e->text_color = std::uint8_t(b->dbn_text2[0]);
    e->background = e->background2 = b->dbn_opt_1436[4];
    e->zone = b->dbn_opt_1436[5];
    e->display_mode = std::uint8_t(b->dbn_code_276[0]);
    e->display_code2 = std::uint8_t(b->dbn_code_276[1]);
    e->display_option = b->dbn_opt_1436[6];
    e->byte_330 = 0;
    e->play_time = b->dbn_num_2624;
    load_screen_templates(e);
    const long record = db_bann_getcur();
    add_presentation_time(e, record);
    e->played = 0;
    e->playing = e->started = 0;
    e->road_632 = -1;
    std::memset(e->groups, 0, sizeof e->groups);
    e->record = std::int32_t(record);
    e->linked = b->dbn_num_1128;
    e->parent = b->dbn_num_2672;
    e->display_limit = b->dbn_opt_1436[7];
    if (scheduled_kind(b)) {
        const BannerEventSchedule s = banner_current_event_schedule();
        e->schedule_record = s.record;
        e->schedule_value = s.value;
        e->schedule_flag = s.flag;
        e->schedule_byte = s.byte;
    } else {
        e->schedule_record = e->schedule_value = 0;
        e->schedule_flag = e->schedule_byte = 0;
    }
    return 0;
}

int assign_seq_number(_hardware* device, int priority) {
    trace_start("assign_seq_number");
    if (!device || !device->display_slots) return -1;
    if (priority <= 0) priority = 1;
    if (priority < device->min_priority) return -1;
    if (priority < device->priority_level && !PriorityMakeRoom(device, priority)) return -1;
    for (int i = 0; i < slot_count(device); ++i)
        if (device->display_slots[i].record == 0) return i;
    return push_oldest_message_onto_fifo(device);
}

int assign_fifo_seq_num_and_load_data(_hardware* device, int display_code, long display_key) {
    trace_start("assign_fifo_seq_num_and_load_data");
    if (!device || !device->fifo) return -1;
    int position = banner_fifo_free_entry(device);
    if (position < 0) position = push_fifo_to_disk(device);
    load_banner_data(device, -1, display_code, position, display_key);
    return position;
}

void PriorityLowestDisplayLimit(_hardware* device, int* limit, int* priority) {
    int low = 30, at = 1;
    if (device && device->display_slots)
        for (int i = 0; i < slot_count(device); ++i) {
            const _board& s = device->display_slots[i];
            if (shown(s) && s.display_limit < low) {
                low = s.display_limit;
                at = s.priority;
            }
        }
    if (limit) *limit = low;
    if (priority) *priority = at;
}

int PriorityMakeRoom(_hardware* device, int priority) {
    int limit = 0;
    PriorityLowestDisplayLimit(device, &limit, nullptr);
    if (limit <= 0) return 0;
    int count = 0, first = -1;
    for (int i = 0; i < slot_count(device); ++i) {
        const _board& s = device->display_slots[i];
        if (!shown(s) || s.priority > priority) continue;
        if (first < 0) first = i;
        ++count;
    }
    if (count >= limit) stop_msg(device, first);
    return 1;
}

_hardware* recno_find_record(_hardware* device, long record_number, int* slot) {
    trace_start("recno_find_record");
    if (slot) *slot = -1;
    for (_hardware* d = device ? device : banner_get_hardware_list(); d;
         d = device ? nullptr : d->next) {
        if (!d->display_slots) continue;
        for (int i = 0; i < slot_count(d); ++i) {
            const _board& s = d->display_slots[i];
            if (s.record == record_number || (s.linked > 0 && s.linked == record_number)) {
                if (slot) *slot = i;
                return d;
            }
        }
    }
    return nullptr;
}

namespace {

// sched_find_record's search from the device `first` on, without its log line.
_hardware* find_record_from(_hardware* first, long record_number, long schedule_record, int* slot,
                            int* fifo_index) {
    if (slot) *slot = -1;
    if (fifo_index) *fifo_index = -1;
    const auto matches = [&](const _board& b) {
        if (record_number > 0 && schedule_record > 0)
            return b.record == record_number && b.schedule_record == schedule_record;
        if (record_number > 0) return b.record == record_number;
        if (schedule_record > 0) return b.schedule_record == schedule_record;
        return false;
    };
    for (_hardware* d = first; d; d = d->next) {
        if (!d->display_slots || !d->fifo) continue;
        for (int i = 0; i < slot_count(d); ++i)
            if (matches(d->display_slots[i])) {
                if (slot) *slot = i;
                return d;
            }
        for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0 && d->fifo[i].record != 0; --i)
            if (matches(d->fifo[i])) {
                if (fifo_index) *fifo_index = i;
                return d;
            }
    }
    return nullptr;
}

}  // namespace

_hardware* sched_find_record(long record_number, long schedule_record, int* slot, int* fifo_index) {
    if (_hardware* d = find_record_from(banner_get_hardware_list(), record_number,
                                        schedule_record, slot, fifo_index))
        return d;
    log_printf(5, 1, "tgbanner", "RECORD NOT FOUND %ld %ld", record_number, schedule_record);
    return nullptr;
}

std::vector<_hardware*> sched_devices_of_record(long record_number) {
    std::vector<_hardware*> out;
    for (_hardware* d = find_record_from(banner_get_hardware_list(), record_number, 0, nullptr,
                                         nullptr);
         d; d = find_record_from(d->next, record_number, 0, nullptr, nullptr))
        out.push_back(d);
    return out;
}

int assign_message_number(char* text) {
    return message_number_assign(text, launch_flag != 0);
}

const char* report_msgnum() {
    static char text[50];
    text[0] = 0;
    const _bann* b = db_bann_record();
    if (!b) return text;
    char number[8];
    copy_field(number, int(sizeof number), b->dbn_number, int(sizeof b->dbn_number));
    const char* digits = number;
    while (*digits == ' ') ++digits;
    if (*digits >= '0' && *digits <= '9') std::snprintf(text, sizeof text, "(msgnum=%s) ", digits);
    return text;
}

_hardware* banner_find_fifo_record(long record_number, int* index) {
    if (index) *index = -1;
    if (record_number == 0) return nullptr;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!d->display_slots || !d->fifo) continue;
        for (int i = 0; i < HARDWARE_FIFO_COUNT; ++i)
            if (d->fifo[i].record == record_number) {
                if (index) *index = i;
                return d;
            }
    }
    return nullptr;
}

int banner_fifo_free_entry(const _hardware* device) {
    if (!device || !device->fifo) return -1;
    for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0; --i)
        if (device->fifo[i].record == 0) return i;
    return -1;
}

int banner_has_kind33_slot(const _hardware* device) {
    if (!device || !device->display_slots) return 0;
    for (int i = 0; i < HARDWARE_SLOT_COUNT; ++i)
        if (device->display_slots[i].record > 0 && device->display_slots[i].media_kind == 33)
            return 1;
    return 0;
}

void BannerSetCurrentSlot(_hardware* device, int slot) {
    if (!device || slot < 0) return;
    device->current_slot = std::int16_t(slot);
    // A slot at or past the count is "none": there is no slot to read.
    if (!device->display_slots || slot >= slot_count(device)) return;
    const _bann* b = db_bann_record();
    if (b && is_menu_message(b)) return;
    device->current_message = device->display_slots[slot].record;
}

// ---- run sequences ----

namespace {

struct Entry {
    int slot;
    std::int32_t start;
    std::int32_t record;  // the message record: grows with every launch
};

int finish_sequence(_hardware* device, int result) {
    device->update = 0;
    banner_message_deleted = 0;
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "update_seq_numbers_inline", "%d", result);
    return result;
}

}  // namespace

int update_seq_numbers_inline(char* text, char* labels, _hardware* device, int first_slot,
                              int flags) {
    trace_start("update_seq_numbers_inline");
    if (text) text[0] = 0;
    if (!device || !device->display_slots) return 0;
    BannerSetCurrentSlot(device, HARDWARE_SLOT_COUNT);
    if (first_slot >= HARDWARE_SLOT_COUNT) first_slot = -1;

    std::vector<Entry> order;
    if (first_slot >= 0)
        order.push_back({first_slot, device->display_slots[first_slot].start_time,
                         device->display_slots[first_slot].record});
    bool any = false;
    for (int i = 0; i < slot_count(device); ++i) {
        const _board& s = device->display_slots[i];
        if (!shown(s) || s.sequence_exclude) continue;
        any = true;
        if (i != first_slot) order.push_back({i, s.start_time, s.record});
    }
    if (!any) {
        if (labels) labels[0] = 0;
        return finish_sequence(device, 1);
    }
    // Newest first after the fixed first entry. Start times are whole
    // seconds: messages launched within one second are told apart by their
    // record numbers, as the fifo tells them apart (a sign whose program
    // holds only the first pages of the sequence keeps the newest); equal
    // records keep slot order.
    std::stable_sort(order.begin() + (first_slot >= 0 ? 1 : 0), order.end(),
                     [](const Entry& a, const Entry& b) {
                         return a.start != b.start ? a.start > b.start : a.record > b.record;
                     });

    // A sign on the wireless quick-configuration route has no extra file,
    // nor has a kind its family says keeps none.
    const SignFamily* family = sign_family_of(int(device->kind));
    const bool extra = !BannerWirelessQuickConfig(device) &&
                       (!family || family->has_extra_file(int(device->kind))) &&
                       ((flags & kDeliverExtraFile) || device->extra_file_end > 0);
    std::vector<int> slots;
    for (const Entry& e : order) {
        if (e.start == 0) break;
        if (slots.empty()) BannerSetCurrentSlot(device, e.slot);
        slots.push_back(e.slot);
    }
    // The family writes the text of the slots in their order; a kind with no
    // such step gets none.
    std::string sequence, plain;
    if (family && family->sequence_text) {
        sequence = family->sequence_text(device, slots, extra, &plain);
        if (text) string_copy_max(text, sequence.c_str(), 128);
    }
    if (labels) string_copy_max(labels, plain.c_str(), 128);
    return finish_sequence(device, 0);
}
