// Stopping messages (see message_stop.h).
//
// The outside program that answers a remote appliance is started from an
// argument vector, never through a shell, and not waited for (the process
// layer reaps it). The caption file is removed only by a name whose parts
// are one path component each, under the path root; removing a name never
// follows a link.
#include "engine/messaging/message_stop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/device_lookups.h"
#include "engine/hardware/fifo_records.h"
#include "engine/hardware/hardware_list.h"
#include "engine/hardware/ip_functions.h"
#include "engine/state/engine_clock.h"
#include "engine/inputs/server_monitors.h"
#include "engine/media/media_players.h"
#include "engine/paging/driver_files.h"
#include "engine/ports/acu_text.h"
#include "engine/messaging/directory_state.h"
#include "engine/messaging/display_checks.h"
#include "engine/messaging/intercom_zones.h"
#include "engine/sign/device_fifo.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/sign_clear.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/message_numbers.h"
#include "engine/state/server_message_fields.h"
#include "engine/timers/hot_key_alarm.h"
#include "engine/timers/message_timer_events.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/media_records.h"
#include "messages/message_lookups.h"
#include "messages/option_letters.h"
#include "messages/streams.h"
#include "messages/web_state.h"
#include "platform/paths.h"

namespace {

constexpr int kRemoteApplianceFiles = 40;
int remote_appliance_next = 0;
int hot_key_value = 0;

constexpr char kDisplayedResponse[] = "SYSTEM.DISPLAYED.RESPONSE     ";

bool label(const char* name) {
    return diagnostic_label_enabled(name) != 0;
}

// Asks the remote appliance program for the reply file of the current
// message and hands the file on.
void remote_appliance_reply() {
    const int n = remote_appliance_next;
    remote_appliance_next = (n + 1) % kRemoteApplianceFiles;
    char path[200];
    std::snprintf(path, sizeof path, "/home/tollgar/api_output%s/remote_appliance.%d.api",
                  TimeShareGetDotName(), n);
    std::remove(platform::rooted(path).c_str());
    const std::string record = std::to_string(db_bann_getcur());
    const std::string company = field_text(TimeShareGetName(), 64);
    std::vector<const char*> argv = {"/home/tollgar/bin/dbsift"};
    if (!company.empty()) {
        argv.push_back("-company");
        argv.push_back(company.c_str());
    }
    for (const char* a : {"-api_command", "REPLY", "-api_format", "-api_file"}) argv.push_back(a);
    argv.push_back(path);
    argv.push_back("-api_recno");
    argv.push_back(record.c_str());
    argv.push_back("BANN");
    argv.push_back(nullptr);
    run_program(argv.data(), 0);
    BannerRemoteApplianceSend(path);
}

// Tells a ticker display's node that the message is gone ("pc").
void queue_ticker_clear(_hardware* d, long record) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    w->dwc_record_num = std::int32_t(record);
    w->dwc_zone = 0;
    w->dwc_comm_port = 0;
    w->dwc_baudrate = 0;
    w->dwc_pid_or_pin = 0;
    w->dwc_operation = 0;
    w->dwc_flag = 0;
    w->dwc_sound_with_message = 0;
    w->dwc_undo_flag = 0;
    string_copy_max(wtc_pending_node, d->node_name, sizeof wtc_pending_node);
    wtc_pending_text[0] = 0;
    if (command_wtc(WtcAction::add, WtcCommand::pc, WtcProcess::BB, WtcProcess::BB, d->banner_pid,
                    d->banner_wpid) != 0)
        wtc_write_error_log("support", __LINE__);
}

// The caption file of the launch, removed by a name whose parts are one
// component each; otherwise left and logged.
void remove_caption_file(long record) {
    const std::string path = cap_event_file_path(record, bann_field_text(&_bann::dbn_launch_dtsec));
    if (path.empty()) {
        log_printf(3, 0, "", "stop_message() caption file name refused for record %ld", record);
        return;
    }
    std::remove(path.c_str());
}

// The flag file that keeps a Samsung or AVer display from being cleared by
// the expiry of its power-off message.
bool skip_clear_on_power_off(_hardware* d, int media_kind) {
    if (media_kind != 26 || (d->display_model != 46 && d->display_model != 56)) return false;
    if (SystemFileSize("/etc/tollgar/skip_clear_on_lumicaster_off", nullptr) <= 0) return false;
    const _bann* b = db_bann_record();
    if (!b || BannerFindMediaRecord(b->dbn_source_record, "") <= 0) return false;
    char text[501] = {};
    if (SystemReadFile(text, sizeof text, banner_media_path()) < 0) return false;
    return std::atoi(string_skip_blanks(text)) == 11;
}

// Clears every slot of the device that shows the record; marks it for
// update. Whether a slot was cleared.
bool clear_device_slots(_hardware* d, long record, const std::string& owner, bool ticker_option) {
    bool pin_update = false, cleared = false;
    for (int n = 0; n < d->slot_count && n < HARDWARE_SLOT_COUNT; ++n) {
        _board& s = d->display_slots[n];
        if (s.record == record || (s.linked > 0 && s.linked == record)) {
            const int kind = int(d->kind);
            if (TypeIsACU(kind)) send_to_acu_device(d, "", 0, 0);
            const int media_kind = s.media_kind;
            if (label("stop_message"))
                log_printf(
                    3, 0, "", "stop_message() deviceid=%s dir=%s msg=%s device %s needs updating.",
                    field_text(d->device_id, 31).c_str(), field_text(s.directory, 31).c_str(),
                    field_text(s.name, 31).c_str(), field_text(d->device_id, 31).c_str());
            if (ticker_option && TypeIsTickerDisplay(kind)) queue_ticker_clear(d, record);
            BannerSetDeviceUpdate(d);
            std::memset(&s, 0, sizeof s);
            cleared = true;
            if (TypeIsLumicaster(kind)) {
                if (skip_clear_on_power_off(d, media_kind)) {
                    log_printf(3, 0, "",
                               "stop_message() skip clear on poweroff expire as Samsung device "
                               "does not have power queury %s",
                               field_text(d->device_id, 31).c_str());
                    d->update = 0;
                }
                if (d->current_slot != n && d->current_slot != 31 &&
                    BannerDeviceHasActiveSlot(d, 0) && media_kind != 0 && media_kind != 9)
                    d->update = 0;
            }
        }
        if (s.media_kind == 8 && !owner.empty() && field_text(s.pin, 12) == owner)
            pin_update = true;
    }
    if (pin_update) BannerSetDeviceUpdate(d);
    return cleared;
}

}  // namespace

int banner_remote_appliance_counter() {
    return remote_appliance_next;
}
void banner_message_stop_reset() {
    remote_appliance_next = 0;
    hot_key_value = 0;
}

int banner_mark_message_inactive(int restart) {
    _bann* b = db_bann_record();
    if (!b) return 1;
    const bool instance = std::strncmp(b->dbn_kind, "ZX", 2) == 0;
    string_copy_max(b->dbn_flag_letter, "N", sizeof b->dbn_flag_letter);
    std::memcpy(b->dbn_status, instance ? "RETIRED    " : "NOTACTIVE  ", 12);
    if (restart) string_copy_max(b->dbn_code_1160, "1", sizeof b->dbn_code_1160);
    return instance ? 2 : 1;
}

void banner_stamp_message_stop() {
    _bann* b = db_bann_record();
    if (!b) return;
    b->dbn_stop_time =
        std::strncmp(b->dbn_kind, "SC", 2) == 0 ? 0 : std::int32_t(banner_current_time());
    db_bann_write();
}

void banner_end_message_record(int update_type) {
    _bann* b = db_bann_record();
    if (!b) return;
    banner_release_message_number();
    banner_mark_message_inactive(0);
    if (std::strncmp(b->dbn_kind, "SL", 2) == 0) {
        banner_stamp_message_stop();
        return;
    }
    if (update_type == 2) string_copy_max(b->dbn_code_1160, "1", sizeof b->dbn_code_1160);
    banner_stamp_message_stop();
    StreamUpdateListRecordsOfMessage();
}

void BannerUpdateOperatorConsoles(_hardware* device) {
    if (!system_is_database_node()) return;
    for (_hardware* d = device ? device : banner_get_hardware_list(); d; d = device ? nullptr : d->next)
        if (d->kind == kinds::operator_console) engine_services().send_to_banner_node(d, "", 0, kDeliverMessage);
}

int stop_message(long a, _hardware* device, int slot, int fifo_position, int remove,
                 int update_type, long override_record) {
    if (label("function_start"))
        log_printf(1, 0, "stop_message", "%d, %d, %d %ld %ld", slot, remove, update_type, a,
                   override_record);
    if (label("stop_message"))
        log_printf(3, 0, "", "stop_message() seq=%d, remove=%d, update_type=%d recno=%ld.", slot,
                   remove, update_type, a);
    if (BannerAllowRemoteAppliance()) remote_appliance_reply();
    std::memset(&message_group_lists(), 0, sizeof(MessageGroupLists));
    _bann* b = db_bann_record();
    int stop_currency = 0;
    long r = 0;
    if (override_record > 0) {
        r = override_record;
        stop_currency = b ? b->dbn_stop_currency : 0;
    } else if (a > 0) {
        r = a;
    } else if (device && slot >= 0 && device->display_slots) {
        r = device->display_slots[slot].record;
    } else if (device && fifo_position >= 0 && device->fifo) {
        r = device->fifo[fifo_position].record;
    } else {
        log_printf(3, 0, "", "stop_message invalid seq or stop_seq %d %d", slot, fifo_position);
        return 0;
    }
    int result = 0;
    int u = update_type;
    // The stopped message's record could not be read: the table's current
    // record is another message's. The stop goes on by the record number
    // (slots, fifo, events, intercom marks), but nothing of that other
    // message is deleted, ended or stopped in its place.
    bool unread = false;
    if (b && (remove || u > 0)) {
        if (label("stop_message"))
            log_printf(3, 0, "", "stop_message() setting currency for stop to %d %ld", slot, r);
        if (stop_currency == 2) {
            r = a;
        } else if (db_bann_setcur(int(r)) <= 0) {
            log_printf(3, 0, "", "---> ERROR %d SET CURRENCY FOR STOP_MESSAGE %ld %ld %d %d",
                       db_bann_seterror(), r, a, slot, fifo_position);
            unread = true;
        }
    }
    if (b && (remove || u > 0) && !unread) {
        bool removed = false;
        if (std::strncmp(b->dbn_directory, kDisplayedResponse, 30) == 0 &&
            string_has_text(b->dbn_reply_dtsec, 12)) {
            result = 1;
            u = 0;
            removed = true;
        } else if (remove) {
            removed = true;
        }
        if (removed && db_bann_delete() < 0)
            log_printf(3, 0, "", "---> ERROR %d IN REMOVE FOR STOP_MESSAGE", db_bann_seterror());
        if (u > 0) {
            banner_end_message_record(u);
            u = 0;
        }
    }
    const int recording = unread ? 0 : bann_field(&_bann::dbn_call_mode);
    if ((recording & 0x3f) == 4) {
        if (recording & 0x20) {
            log_printf(3, 0, "", "stop_message() microphone already stopped for dir=%s msg=%s",
                       bann_field_text(&_bann::dbn_directory).c_str(),
                       bann_field_text(&_bann::dbn_name).c_str());
        } else {
            const int kept = db_wtc_getcur();
            log_printf(3, 0, "", "stop_message() is stopping microphone for dir=%s msg=%s",
                       bann_field_text(&_bann::dbn_directory).c_str(),
                       bann_field_text(&_bann::dbn_name).c_str());
            BannerStopRecording(db_bann_getcur());
            if (kept > 0) db_wtc_setcur(kept);
        }
    }
    banner_process_event(r);
    BannerStopMulticastAudio(r);
    hot_key_value = 0;
    BannerHotKeyAlarm(3, "", r);
    BannerHotKeyAlarm(8, "", hot_key_value);
    hot_key_value = 0;
    EventDeleteByParentRecord(r, "M");
    if (banner_config.resend_user_devices > 0) EventDeleteByParentRecord(r, "6");
    banner_add_message_event(3, hot_key_value);
    const std::string owner = unread ? std::string() : bann_field_text(&_bann::dbn_pin);
    // Unread, a ticker display whose slot held the message is still told
    // that it is gone: its node would otherwise keep running it.
    const bool ticker_option =
        unread || BannerFlagLetter(bann_field(&_bann::dbn_ticker_option)) == 'Y';
    std::vector<_hardware*> freed;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->display_slots) {
            if (clear_device_slots(d, r, owner, ticker_option)) freed.push_back(d);
        } else if (d->kind == kinds::push_inbox && !owner.empty() &&
                   field_text(d->owner, 11) == owner) {
            d->update = 1;
        }
    }
    // An input device whose button launched the message returns to rest.
    if (b && !unread && bann_field(&_bann::dbn_button_number) == 1) {
        char value[52] = {};
        if (StreamGetVariableText(b->dbn_stream, "#buttonnumber", value, 51)) {
            if (char* dash = std::strchr(value, '-')) *dash = 0;
            if (db_hard_find_input_device(std::atol(value)) > 0) {
                device_drivers().write_device_state(0);
                BannerWriteDeviceStateChange();
            }
        }
    }
    result += fifo_delete(r, 0, u);
    BannerUpdatePersonalMediaPlayers();
    if (!unread) IntercomStopMessage(r);
    IntercomMarkAvailable(r);
    if (b && !unread) {
        BannerMarkDirectoryState(b->dbn_directory, b->dbn_name, 0, 0);
        if (std::strncmp(b->dbn_directory, "SYSTEM.DEFAULT                ", 30) == 0) {
            const std::string name(b->dbn_name, strnlen(b->dbn_name, 31));
            if (name.find("VOICE MAIL MESSAGE") != std::string::npos ||
                name.find("RECORD VOICE MSG AND DELIVER  ") != std::string::npos)
                BannerSetMessageWaitingIndicator(owner.c_str(), 0);
        }
        remove_caption_file(db_bann_getcur());
        banner_stop_media_players(1);
    }
    banner_stop_sonitor_test();
    const long stopped = unread ? r : long(db_bann_getcur());
    IPSpeakerAudioOnly(nullptr, 3, stopped);
    db_date_unhide_message(stopped, 0);
    check_pop_fifo(1);
    // A slot the message freed takes back the message that waits for it
    // first: an alert pushed off a full sign is shown again as soon as
    // there is room, not left on no sign while it is active. The message
    // itself has left every fifo by now.
    for (_hardware* d : freed) PriorityPopHigherPriorityMessages(d);
    if (label("function_return")) log_printf(4, 0, "stop_message", "%d", result);
    return result;
}

long check_stop_updateable_message() {
    _bann* b = db_bann_record();
    if (!b || BannerFlagLetter(b->dbn_updateable) != 'Y') return 0;
    const int kept = db_bann_getcur();
    const std::string directory(b->dbn_directory, strnlen(b->dbn_directory, 31));
    const std::string name(b->dbn_name, strnlen(b->dbn_name, 31));
    long answer = 0;
    char number[7] = {};
    if (BannerFindActiveInstanceByIndex(directory.c_str(), "ZX", name.c_str(), 0) > 0) {
        const long instance = db_bann_getcur();
        log_printf(3, 0, "",
                   "check_stop_updateable_message() found updateable message dir=%s msg=%s",
                   field_text(directory.c_str(), 31).c_str(), field_text(name.c_str(), 31).c_str());
        stop_message(instance, nullptr, -1, -1, 0, 1, 0);
        db_bann_setcur(int(instance));
        banner_mark_message_inactive(1);
        if (db_bann_write() < 0) {
            log_printf(3, 0, "", "---> ERROR %d IN UPDATE FOR check_stop_updateable_message %ld",
                       db_bann_seterror(), instance);
        } else {
            for (const char* type : {"B", "A", "I"}) EventDeleteByParentRecord(instance, type);
        }
        std::memcpy(number, b->dbn_number, sizeof number);
        const long ran = banner_current_time() - std::atol(b->dbn_launch_dtsec);
        answer = ran < 0 || ran > b->dbn_duration ? 0 : ran;
    }
    db_bann_setcur(kept);
    if (string_has_text(number, sizeof number)) {
        std::memcpy(b->dbn_number, number, sizeof number);
        db_bann_write();
    }
    return answer;
}

std::string cap_event_file_path(long record, const std::string& launched) {
    const std::string company = TimeShareGetDotName();
    const std::string when = std::string(string_skip_blanks(launched.c_str()));
    if ((!company.empty() && !platform::safe_file_name(company)) ||
        (!when.empty() && !platform::safe_file_name(when)))
        return "";
    char path[256];
    std::snprintf(path, sizeof path, "/tmp/cap%s.%ld.%s.txt", company.c_str(), record,
                  launched.c_str());
    return platform::rooted(path);
}

namespace {

// The directory of a response shown on the signs: fifo_delete deletes such a
// message instead of ending it.
constexpr const char* kResponseDirectory = "SYSTEM.DISPLAYED.RESPONSE     ";

bool has_fifo(const _hardware* d) {
    return d && d->display_slots && d->fifo;
}

// The position of the first fifo entry (from 59 down to the first free one)
// of the record or of a message linked to it; -1 when there is none.
int fifo_entry_of(const _hardware* d, long record) {
    for (int i = HARDWARE_FIFO_COUNT - 1; i >= 0 && d->fifo[i].record != 0; --i) {
        const _board& e = d->fifo[i];
        if (e.record == record || (e.linked > 0 && e.linked == record)) return i;
    }
    return -1;
}

}  // namespace

int fifo_delete(long record_number, int response_flag, int update_type) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "fifo_delete", "%ld, %d", record_number, response_flag);
    int result = 0;
    bool first = true;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!has_fifo(d)) continue;
        // Every entry of the message goes: one handed to the device twice
        // (an alternate route synced again) would otherwise come back onto
        // the sign after its stop, and so would one that a removal brings
        // back from the queue table.
        if (record_number != 0)
            for (int i = fifo_entry_of(d, record_number); i >= 0; i = fifo_entry_of(d, record_number))
                fifo_remove_entry(d, i);
        if (d->disk_fifo_count > 0)
            d->disk_fifo_count -= banner_check_remove_fifo_records(d, record_number);
        if (!first) continue;
        first = false;
        const _bann* b = db_bann_record();
        if (!b || record_number <= 0 || db_bann_setcur(int(record_number)) <= 0) continue;
        if (response_flag && std::strncmp(b->dbn_directory, kResponseDirectory, 30) == 0 &&
            string_has_text(b->dbn_reply_dtsec, int(sizeof b->dbn_reply_dtsec) - 1)) {
            if (db_bann_delete() > 0) result = 1;
        } else if (update_type > 0) {
            banner_end_message_record(update_type);
        }
    }
    return result;
}
