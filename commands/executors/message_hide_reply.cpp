// Hiding a message on a person's devices ("HI"), label replies ("RL") and
// the escalation of an Inbox message to another PIN ("em"), for the server
// command loop (see message_hide_reply.h).
//
// Each executor copies what it needs out of the work-queue record first: the
// stop, the archive and the "LL" and "BP" requests all reuse that buffer.
//
// "em" moves a message only away from the PIN it is addressed to: a request
// naming another PIN would take someone else's message from their Inbox.
//
// "HI" only ever changes the display state of one fifo entry and one display
// slot per device; the priority rebalancing then decides what the device
// shows. A blank PIN concerns nobody: a hide sent without a person must not
// reach every device that has no owner (the public signs among them), where
// an alert would then stay hidden.
#include "commands/executors/message_hide_reply.h"

#include <cstring>
#include <string>

#include "commands/command_lists/command_list_operations.h"
#include "commands/executors/message_executors.h"
#include "commands/launch/message_launch_road.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/messaging/message_stop.h"
#include "engine/sign/device_fifo.h"
#include "engine/sign/message_slots.h"
#include "engine/timers/engine_timers.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/instance_archive.h"
#include "messages/responses.h"
#include "messages/streams.h"

namespace {

constexpr int kPinWidth = 11;
constexpr int kFifoLast = HARDWARE_FIFO_COUNT - 1;

// A PIN field that names the person (never a blank one).
bool pin_is(const char* field, size_t size, const std::string& pin) {
    return !pin.empty() && field_text(field, size) == pin;
}

// What one "HI" asks for, taken from the work-queue record.
struct HideRequest {
    _hardware* requesting = nullptr;
    std::string pin;
    int mode = 0;
    long message = 0;
    bool trace = false;  // the "vantrel" label is on
};

bool routed_to(const _hardware& device, const std::string& pin) {
    for (const char* routed : device.personal_pins)
        if (pin_is(routed, sizeof device.personal_pins[0], pin)) return true;
    return false;
}

// Whether the request concerns the device: a routed Vantrel match (only for
// hardware record 1), the requesting device itself, or a display device the
// person owns.
bool concerned(const HideRequest& r, _hardware& device) {
    if (r.requesting && r.requesting->kind == kinds::virtual_sign &&
        device.kind == kinds::virtual_sign && routed_to(device, r.pin)) {
        if (r.trace)
            log_printf(3, 1, "", "execute_message_hide() routed Vantrel device=%s pin=%s",
                       device.device_id, r.pin.c_str());
        if (device.record_number == 1) return true;
    }
    if (r.requesting && device.record_number == r.requesting->record_number) return true;
    return RecordHasMessageSlots(&device) && pin_is(device.owner, sizeof device.owner, r.pin);
}

// The first fifo entry, from 59 down to the first empty one, that holds the
// message in one of the two states; null when none.
_board* fifo_entry(_hardware& device, long message, int state_a, int state_b) {
    if (!device.fifo) return nullptr;
    for (int i = kFifoLast; i >= 0; --i) {
        _board& e = device.fifo[i];
        if (e.record == 0) break;
        if (e.record > 0 && e.record == message &&
            (e.display_state == state_a || e.display_state == state_b))
            return &e;
    }
    return nullptr;
}

// The first display slot that shows the message; null when none.
_board* shown_slot(_hardware& device, long message) {
    if (!device.display_slots) return nullptr;
    for (int i = 0; i < device.slot_count && i < HARDWARE_SLOT_COUNT; ++i) {
        _board& s = device.display_slots[i];
        if (s.record > 0 && s.display_state == 0 && s.record == message) return &s;
    }
    return nullptr;
}

void hide_on(const HideRequest& r, _hardware& device) {
    if (_board* e = fifo_entry(device, r.message, 0, 1)) {
        e->display_state = 2;
        if (r.trace) log_printf(3, 1, "", "execute_message_hide() found fifo %s", device.device_id);
        db_date_hide_message(e->record, device.record_number);
    }
    if (_board* s = shown_slot(device, r.message)) {
        s->display_state = 2;
        if (r.trace)
            log_printf(3, 1, "", "execute_message_hide() found active so hide %s",
                       device.device_id);
        db_date_hide_message(s->record, device.record_number);
        PriorityPushLowerPriorityMessages(&device, -1, -1);
        PriorityPopHigherPriorityMessages(&device);
    }
}

// Only fifo entries come back: a slot hidden in place stays hidden until the
// rebalancing has moved it to the fifo.
void show_on(const HideRequest& r, _hardware& device) {
    _board* e = fifo_entry(device, r.message, 1, 2);
    if (!e) return;
    e->display_state = 0;
    if (r.trace)
        log_printf(3, 1, "", "execute_message_hide() found fifo to show %s", device.device_id);
    db_date_unhide_message(r.message, device.record_number);
    PriorityPopHigherPriorityMessages(&device);
    PriorityPushLowerPriorityMessages(&device, -1, -1);
}

// The record number in the display slot that shows the message as its own
// or linked record, 0 when no slot does.
long linked_record_of(long record) {
    int slot = -1;
    _hardware* device = recno_find_record(nullptr, record, &slot);
    if (!device || !device->display_slots || slot < 0 || slot >= HARDWARE_SLOT_COUNT) return 0;
    return device->display_slots[slot].linked;
}

// Stops the message for its old recipient and launches the kept copy for
// the new one.
void escalate(long record, const char* from_pin, const char* to_pin) {
    const _bann copy = *db_bann_record();
    log_printf(3, 4, "", "execute_inbox_escalation() from pin=%s to pin=%s dir=%s msg=%s", from_pin,
               to_pin, field_text(copy.dbn_directory, sizeof copy.dbn_directory).c_str(),
               field_text(copy.dbn_name, sizeof copy.dbn_name).c_str());

    stop_message(record, nullptr, -1, -1, 0, 1, linked_record_of(record));
    EventResetTimers(-1);
    for (const char* kind : {"B", "A", "I"}) EventDeleteByParentRecord(record, kind);
    BannerArchiveZXrecords(record, 0);

    // A sent instance is archived (and its live record deleted) once stopped;
    // its escalation is then filed anew, or it would never reach the new PIN.
    const bool kept = db_bann_setcur(int(record)) > 0;
    _bann* b = db_bann_record();
    *b = copy;
    StreamAddChainVariables(command_list_current().stream_tag, copy.dbn_stream);
    string_copy_pad(b->dbn_pin, to_pin, sizeof b->dbn_pin);
    if ((kept ? db_bann_write() : db_bann_add()) < 0) {
        log_printf(3, 4, "", "---> ERROR execute_inbox_escalation() %s of %ld, glerror=%d",
                   kept ? "write" : "add", record, db_engine_error);
        return;
    }
    if (!kept)
        log_printf(3, 4, "", "execute_inbox_escalation() record %ld was archived, escalated as %d",
                   record, db_bann_getcur());
    queue_launch_request(0, 0);
}

}  // namespace

void execute_message_hide() {
    _wtc* w = db_wtc_record();
    if (!w) return;
    HideRequest r;
    r.requesting = GetHardwareRecord(w->dwc_parent_recno);
    r.pin = field_text(w->dwc_from_pin, sizeof w->dwc_from_pin);
    r.mode = w->dwc_flag;
    r.message = w->dwc_record_num;
    r.trace = diagnostic_label_enabled("vantrel") != 0;
    db_wtc_delete();
    if (r.requesting && r.trace)
        log_printf(3, 1, "", "execute_message_hide() requesting %s", r.requesting->device_id);

    for (_hardware* device = banner_get_hardware_list(); device; device = device->next) {
        if (!concerned(r, *device)) continue;
        if (r.trace)
            log_printf(3, 1, "", "execute_message_hide() found device %s", device->device_id);
        if (r.mode == 1)
            hide_on(r, *device);
        else if (r.mode == 0)
            show_on(r, *device);
    }
}

void execute_label_reply() {
    const _wtc* w = db_wtc_record();
    if (!w) return;
    char label[31] = "";
    string_copy_max(label, w->dwc_msg_buffer, sizeof label);
    if (!BannerFindActiveInstanceByLabel(label)) {
        log_printf(3, 1, "", "execute_label_reply '%s' not found.", label);
        return;
    }
    char pin[kPinWidth + 1] = "";
    std::memcpy(pin, db_bann_record()->dbn_pin, kPinWidth);
    if (BannerReplyToLabel(1, label, pin, "") > 0)
        log_printf(3, 1, "", "execute_label_reply %s", label);
}

void execute_inbox_escalation() {
    const _wtc* w = db_wtc_record();
    if (!w) return;
    const char source[3] = {w->dwc_msg_source[0], w->dwc_msg_source[1], 0};
    const int process = wtc_process_index(source);
    const long pid = w->dwc_return_pid;
    const long windows_pid = w->dwc_return_windows_pid;
    const long record = w->dwc_record_num;
    const std::string from = field_text(w->dwc_from_pin, sizeof w->dwc_from_pin);
    const std::string to = field_text(w->dwc_guon_table, kPinWidth);

    if (record > 0 && db_bann_setcur(int(record)) > 0) {
        const _bann& b = *db_bann_record();
        if (field_text(b.dbn_pin, sizeof b.dbn_pin) == from)
            escalate(record, from.c_str(), to.c_str());
        else
            log_printf(3, 4, "", "execute_inbox_escalation() message %ld is not for pin=%s", record,
                       from.c_str());
    }
    // The requester waits for this answer whatever happened above.
    BannerNotifyProcess(process, 1, wtc_node_name, pid, windows_pid, 0);
}

namespace message_hide_reply_rows {
int message_hide(int) {
    execute_message_hide();
    return 0;
}
int label_reply(int) {
    execute_label_reply();
    return 0;
}
int inbox_escalation(int) {
    execute_inbox_escalation();
    return 0;
}
}  // namespace message_hide_reply_rows
