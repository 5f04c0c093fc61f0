// The device fifo and priority rebalancing (see device_fifo.h).
//
// Losses are logged with the message's record number: a full fifo without the
// fifo mode gives up its oldest entry, and a failed queue-table add gives up
// the entry it was to keep, so that a message that vanished from a sign can
// be traced.
#include "engine/sign/device_fifo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/fifo_records.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/slot_display.h"
#include "engine/state/banner_config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"

int fifo_when_to_check = 0;

namespace {

constexpr int kTop = HARDWARE_FIFO_COUNT - 1;

bool fifo_mode() {
    return banner_config.use_fifo != 0;
}

bool has_slots(const _hardware* d) {
    return d && d->display_slots && d->fifo;
}

int slot_count(const _hardware* device) {
    return std::min<int>(device->slot_count, HARDWARE_SLOT_COUNT);
}

bool shown(const _board& b) {
    return b.record > 0 && b.display_state == 0;
}

void clear(_board* b) {
    std::memset(b, 0, sizeof *b);
}

// Runs `push` with the message table's current record kept: loading a slot
// reads the current message, and the caller's current message must stay.
template <class F>
void keeping_current_message(const char* failure, F push) {
    const long current = db_bann_getcur();
    push();
    if (current > 0 && db_bann_setcur(int(current)) < 0) log_printf(3, 1, "", failure, current);
}

// Moves display slot `slot` to the fifo and clears it.
void push_and_clear(_hardware* device, int slot) {
    _board& s = device->display_slots[slot];
    push_fifo(device, slot, s.display_code, s.display_key);
    clear(&s);
}

// The slot that gives way when every slot is taken: the oldest shown message
// of the lowest priority, whatever the device's level (the shown messages
// may all be of another level, and a new alert must still displace the
// oldest, not the one shown last). Start times are whole seconds: alerts
// launched within one second are told apart by their record numbers, which
// grow with every launch.
int oldest_of_lowest_priority(const _hardware* device) {
    const _board* slots = device->display_slots;
    int candidate = -1;
    for (int i = 0; i < slot_count(device); ++i) {
        if (!shown(slots[i])) continue;
        if (candidate < 0) {
            candidate = i;
            continue;
        }
        const _board& s = slots[i];
        const _board& c = slots[candidate];
        if (s.priority != c.priority ? s.priority < c.priority
            : s.start_time != c.start_time ? s.start_time < c.start_time
                                            : s.record < c.record)
            candidate = i;
    }
    return candidate;
}

// A media display plays one slot at a time by rules of its own, and a
// printer prints each message once: the fifo brings nothing back to them.
bool shows_slots_together(const _hardware* device) {
    const int kind = int(device->kind);
    return !TypeIsLumicaster(kind) && !TypeIsLinePrinter(kind);
}

// A priority of 0 or less counts as 1, as a new message's does when a slot
// is chosen for it: a message filed without one is of the lowest priority,
// not below every device's minimum.
int effective_priority(const _board& b) {
    return std::max<int>(b.priority, 1);
}

// Whether the waiting entry may take a free slot now: shown alone it would
// not be pushed back by the rebalancing (PriorityPushLowerPriorityMessages).
// It waits while its priority is below the device's minimum, and while it
// is below the level the device shows unless the display limits leave room
// beside the slots already taken.
bool may_come_back(const _hardware* device, const _board& e) {
    // Hidden, by the person whose sign it is (display state 2) or, at a
    // redisplay, on that person's screen by the date table (display code 2):
    // a freed slot must not show what its owner hid.
    if (e.record <= 0 || e.display_state != 0 || e.display_code == kFifoHiddenOnScreen)
        return false;
    const int priority = effective_priority(e);
    if (priority < device->min_priority) return false;
    int level = device->priority_level, taken = 0, limit = e.display_limit;
    for (int i = 0; i < slot_count(device); ++i) {
        const _board& s = device->display_slots[i];
        if (s.record <= 0) continue;
        ++taken;
        if (!shown(s)) continue;
        level = std::max(level, effective_priority(s));
        limit = std::min<int>(limit, s.display_limit);
    }
    return priority >= level || taken + 1 <= limit;
}

// The fifo position of the waiting message that comes back first: the
// highest priority, then the newest (the reverse of the order in which
// shown messages give way), -1 when none may come back now.
int first_to_come_back(const _hardware* device) {
    int best = -1;
    for (int i = kTop; i >= 0 && device->fifo[i].record != 0; --i) {
        const _board& e = device->fifo[i];
        if (!may_come_back(device, e)) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const _board& b = device->fifo[best];
        if (effective_priority(e) != effective_priority(b)
                ? effective_priority(e) > effective_priority(b)
            : e.start_time != b.start_time ? e.start_time > b.start_time
                                            : e.record > b.record)
            best = i;
    }
    return best;
}

}  // namespace

int push_fifo(_hardware* device, int slot, int display_code, long display_key) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "push_fifo", "%d, %d, %ld", slot, display_code, display_key);
    if (!has_slots(device) || slot >= HARDWARE_SLOT_COUNT) return -1;
    if (slot >= 0 && device->sound_option > 0 && device->display_slots[slot].sound_index != 0)
        --device->sounding_count;
    int position = banner_fifo_free_entry(device);
    if (position < 0) position = push_fifo_to_disk(device);
    if (slot < 0) {
        load_banner_data(device, -1, display_code, position, display_key);
        return position;
    }
    device->fifo[position] = device->display_slots[slot];
    log_printf(5, 1, "tgbanner", "PUSHING %d FIFO[%d] = %ld", slot, position,
               long(device->fifo[position].record));
    return position;
}

int push_fifo_to_disk(_hardware* device) {
    if (!has_slots(device)) return kTop;
    _board* fifo = device->fifo;
    if (!fifo_mode()) {
        log_printf(3, 1, "",
                   "push_fifo_to_disk() fifo full for %s: message %ld at FIFO[%d] is lost",
                   device->device_id, long(fifo[kTop].record), kTop);
        clear(&fifo[kTop]);
        return kTop;
    }
    log_printf(3, 1, "", "Warning! Using disk fifo for %s", HardwareReportPort(device));
    _fifo* f = db_fifo_record();
    int added = -1;
    if (f) {
        char now[kDtsecSize];
        datetime_now_dtsec(now);
        fifo_record_key(f, device, now);
        std::snprintf(f->dff_record2, sizeof f->dff_record2, "%11ld", long(fifo[0].record));
        std::memcpy(f->dff_board, &fifo[0], sizeof f->dff_board);
        added = db_fifo_add();
    }
    if (added > 0)
        ++device->disk_fifo_count;
    else
        log_printf(3, 1, "",
                   "---> ERROR ADD PUSH FIFO ON DISK for %s error=%d: message %ld is lost",
                   HardwareReportPort(device), db_engine_error, long(fifo[0].record));
    std::memmove(&fifo[0], &fifo[1], sizeof(_board) * kTop);
    clear(&fifo[kTop]);
    return kTop;
}

int push_oldest_message_onto_fifo(_hardware* device) {
    if (!device || !device->display_slots) return -1;
    const int candidate = oldest_of_lowest_priority(device);
    if (candidate < 0) return -1;
    log_printf(5, 1, "tgbanner", "REPLACING SEQ NUMBER %d", candidate);
    keeping_current_message("---> ERRROR SETCUR IN STOP_OLDEST_MSG %ld",
                            [&] { push_and_clear(device, candidate); });
    return candidate;
}

int stop_msg(_hardware* device, int slot) {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, "stop_msg", "%s", "");
    if (!device || !device->display_slots || slot >= HARDWARE_SLOT_COUNT) return slot;
    keeping_current_message("---> ERRROR SETCUR IN STOP_MSG %ld", [&] {
        if (slot >= 0) push_and_clear(device, slot);
    });
    return slot;
}

void fifo_remove_entry(_hardware* device, int position) {
    if (!has_slots(device) || position < 0 || position > kTop) return;
    _board* fifo = device->fifo;
    std::memmove(&fifo[1], &fifo[0], sizeof(_board) * size_t(position));
    clear(&fifo[0]);
    if (device->disk_fifo_count <= 0 || !fifo_mode()) return;
    _fifo* f = db_fifo_record();
    if (!f) return;
    fifo_record_key(f, device, "           ");
    db_fifo_setkey(0);
    if (db_fifo_find() <= 0 || !fifo_record_of_device(f, device)) return;
    // Deleted first: a record that stayed on disk would come back twice.
    _board back;
    std::memcpy(&back, f->dff_board, sizeof back);
    if (db_fifo_delete() <= 0) {
        log_printf(3, 1, "", "---> ERROR DELETE FIFO ON DISK for %s error=%d",
                   HardwareReportPort(device), db_engine_error);
        return;
    }
    fifo[0] = back;
    --device->disk_fifo_count;
}

int PriorityHighestDisplayed(_hardware* device) {
    int top = device->min_priority;
    for (int i = 0; i < slot_count(device); ++i)
        if (device->display_slots[i].record != 0 && device->display_slots[i].display_state == 0)
            top = std::max<int>(top, device->display_slots[i].priority);
    return top;
}

int PriorityHighestWaiting(_hardware* device) {
    int top = 1;
    for (int i = kTop; i >= 0 && device->fifo[i].record != 0; --i)
        if (device->fifo[i].display_state == 0) top = std::max<int>(top, device->fifo[i].priority);
    return top;
}

int PriorityPopOneWaitingMessage(_hardware* device, int slot, int) {
    if (!has_slots(device) || slot >= slot_count(device) || !shows_slots_together(device))
        return -1;
    if (slot < 0)
        for (int i = 0; i < slot_count(device) && slot < 0; ++i)
            if (device->display_slots[i].record == 0) slot = i;
    if (slot < 0 || device->display_slots[slot].record != 0) return -1;
    const int position = first_to_come_back(device);
    if (position < 0) return -1;
    _board& s = device->display_slots[slot];
    s = device->fifo[position];
    fifo_remove_entry(device, position);
    if (device->sound_option > 0 && s.sound_index != 0) ++device->sounding_count;
    log_printf(5, 1, "tgbanner", "POPPING FIFO[%d] = %ld INTO %d", position, long(s.record), slot);
    // A message whose record cannot be read goes back to wait: a slot the
    // sign was never given must not be named in its run sequence.
    if (!display_slot_again(device, slot)) {
        push_and_clear(device, slot);
        return -1;
    }
    return slot;
}

void PriorityPopHigherPriorityMessages(_hardware* device) {
    for (_hardware* d = device ? device : banner_get_hardware_list(); d;
         d = device ? nullptr : d->next) {
        if (!has_slots(d)) continue;
        const int displayed = PriorityHighestDisplayed(d);
        const int waiting = PriorityHighestWaiting(d);
        log_printf(5, 1, "fifo",
                   "PriorityPopHigherPriorityMessages() %s highest_dispayed=%d highest_fifo=%d.",
                   d->device_id, displayed, waiting);
        if (waiting >= displayed) d->priority_level = waiting;
        // Every free slot takes back the waiting message that comes first,
        // while one may be shown.
        for (int n = 0; n < slot_count(d); ++n)
            if (PriorityPopOneWaitingMessage(d, -1, 0) < 0) break;
    }
}

void PriorityPushLowerPriorityMessages(_hardware* device, int limit_override, int priority) {
    for (_hardware* d = device ? device : banner_get_hardware_list(); d;
         d = device ? nullptr : d->next) {
        if (!has_slots(d)) continue;
        const int saved = d->priority_level;
        int limit = 0, top = 0;
        PriorityLowestDisplayLimit(d, &limit, &top);
        int allowed = limit;
        if (limit_override >= 0 && (priority > top || (priority == top && limit_override < limit)))
            allowed = limit_override;
        d->priority_level = device ? std::max(top, saved) : top;
        int n = 0;
        for (int i = 0; i < slot_count(d); ++i) {
            const _board& s = d->display_slots[i];
            if (s.record <= 0) continue;
            ++n;
            const bool hidden = s.display_state == 1 || s.display_state == 2;
            const bool beyond = effective_priority(s) < d->priority_level && n > allowed;
            if (hidden || effective_priority(s) < d->min_priority || beyond) {
                push_and_clear(d, i);
                BannerSetDeviceUpdate(d);
            }
        }
        d->priority_level = saved;
    }
}

int check_pop_fifo(int action) {
    log_printf(5, 1, "fifo", "check_pop_fifo() action=%d when_to_check=%d.", action,
               fifo_when_to_check);
    int value = fifo_when_to_check;
    if (action == 1 && value < 0) value = 0;
    if (action != 1 && value > 5) value = 5;
    fifo_when_to_check = value + action;
    if (fifo_when_to_check == 0) {
        PriorityPopHigherPriorityMessages(nullptr);
        PriorityPushLowerPriorityMessages(nullptr, -1, -1);
        PriorityPopHigherPriorityMessages(nullptr);
    }
    return 0;
}

void swap_fifo_stack(int reserve) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "swap_fifo_stack", "%d", reserve);
    if (!fifo_mode()) return;
    bool swapped = false;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!has_slots(d)) continue;
        const int top = PriorityHighestDisplayed(d);
        const int room = slot_count(d) - reserve;
        int waiting = 0;
        for (int i = kTop; i >= 0 && d->fifo[i].record != 0 && waiting < room; --i) {
            const _board& e = d->fifo[i];
            if (e.priority == d->priority_level && e.display_state == 0 && e.media_kind == 0)
                ++waiting;
        }
        if (waiting == 0) continue;
        int limit = 0;
        PriorityLowestDisplayLimit(d, &limit, nullptr);
        if (limit > 0)
            for (int k = 0; k < room && k < waiting; ++k) {
                const _board& s = d->display_slots[k];
                if (shown(s) && s.priority < top) {
                    stop_msg(d, k);
                    --waiting;
                }
            }
        for (; waiting > 0; --waiting)
            if (push_oldest_message_onto_fifo(d) >= 0) swapped = true;
    }
    if (swapped) check_pop_fifo(1);
}
