// Voice dispatch and phone calls of the server (see voice_dispatch.h).
//
// A dial request is one "DS" work-queue record for the voice dispatcher;
// which process takes it, and on which port or trunk, is the dispatcher's
// answer to BannerVoiceDispatchQuery. The SIP dial list is named after the
// message's launch stamp, a text from the record: it must be a plain file
// name (letters, digits, '.', '-', '_') or nothing is written, and no value
// written into the list may carry a line end that would forge a header line.
#include "commands/voice/voice_dispatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "database/tables/queue/wtc_request.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/messaging/voice_to_phone.h"
#include "engine/sign/message_slots.h"
#include "engine/text/sign_buffers.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/dial_schedule.h"
#include "messages/message_launch.h"
#include "messages/message_options.h"
#include "messages/option_letters.h"
#include "messages/variable_arrays.h"
#include "messages/variable_references.h"
#include "platform/paths.h"

namespace {

constexpr int kRecordBeforeLaunch = 4;
constexpr int kCallLauncher = 17;
constexpr int kDialPriority = 200;

int g_sip_dial_lines = 0;

bool code_is(const char* field2, const char* code) {
    return std::strncmp(field2, code, 2) == 0;
}
bool is_sound_card(const _hardware* device) {
    return device && device->kind == kinds::sound_card;
}

// The launching user of the current message made current; false when the
// launching PIN names no user.
bool find_launching_user(std::string& pin) {
    pin = field_text(db_bann_record()->dbn_launched_by, 11, kCutBlanksTabs);
    return !pin.empty() && db_staff_find_pin(pin.c_str()) > 0;
}

// The user's phone for the user's call-at code (the current staff record).
std::string call_at_number() {
    char number[100] = "";
    staff_phone_for_call_at(number, sizeof number, nullptr, db_staff_record()->dsf_call_at[0]);
    return number;
}

// When a connection record pairs the user's site with itself, only its count
// of trailing digits is dialled and its caller id goes with the call.
bool apply_connection(std::string& number, std::string& caller_id) {
    caller_id.clear();
    char site[17] = "";
    std::memcpy(site, db_staff_record()->dsf_connection, 16);
    if (db_conn_find_pair(site, site) <= 0) return false;
    const _conn* c = db_conn_record();
    if (!c) return false;
    char count_text[11] = "";
    std::memcpy(count_text, c->reserved_66, 10);
    const long count = std::atol(string_skip_blanks(count_text));
    if (count > 0 && number.size() > size_t(count)) number.erase(0, number.size() - size_t(count));
    caller_id = field_text(c->dcn_text, sizeof c->dcn_text, kCutBlanksTabs);
    return true;
}

struct DialRequest {
    std::string recipient, launcher, number, caller_id;
    int operation = 0;
    uint8_t zone = 0;
    uint8_t all_devices = 0;
};

// Queues the "DS" request for the current message and hands it to the
// dispatcher the voice dispatcher chose.
void queue_dial_request(const DialRequest& r) {
    const long message = db_bann_getcur();
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    string_copy_max(wtc_pending_node, wtc_node_name, sizeof wtc_pending_node);
    wtc_pending_text[0] = 0;
    string_copy_pad(w->dwc_guon_table, r.recipient.c_str(), 11);
    string_copy_pad(w->dwc_from_pin, r.launcher.c_str(), 11);
    string_copy_pad(w->dwc_data, r.number.c_str(), 31);
    string_copy_pad(w->dwc_dial_prefix, r.caller_id.c_str(), 30);
    w->dwc_record_num = int32_t(message);
    w->dwc_operation = uint8_t(r.operation);
    w->dwc_zone = r.zone;
    w->dwc_all_devices = r.all_devices;
    w->dwc_sound_with_message = 1;
    w->dwc_comm_port = ' ';
    wtc_set_priority(kDialPriority);

    char port[20] = "", trunk[60] = "";
    long line = 0;
    const int pid =
        BannerGetDispatchPID(nullptr, port, sizeof port, trunk, sizeof trunk, 0, &line, 0, 0);
    w->dwc_flag = pid;
    w->dwc_hard_recno = int32_t(line);
    datetime_now_dtsec(w->dwc_dtsec);
    datetime_now_dtsec(w->dwc_updated);
    BannerSetDialToken(0);
    BannerLogPhoneCall(nullptr, nullptr);
    if (command_wtc(WtcAction::add, WtcCommand::DS, WtcProcess::BB, WtcProcess::VA, pid, 0) != 0) {
        wtc_write_error_log(__FILE__, __LINE__);
        return;
    }
    if (BannerVoiceDispatchQuery(pid, 8, nullptr, port, sizeof port, trunk, sizeof trunk, 0,
                                 nullptr) < 0)
        BannerTgvoiceDeliveryError();
}

// Only letters, digits, '.', '-' and '_' in a name part taken from a record.
bool plain_file_part(const std::string& part) {
    if (!platform::safe_file_name(part)) return false;
    for (unsigned char c : part)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

// A value of the dial list on one line: line ends become blanks.
std::string one_line(std::string value) {
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    return value;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The header of a new dial list: the launcher, the caller id, the text and
// the record option. The staff record current before stays current.
std::string dial_list_header() {
    const _bann* b = db_bann_record();
    const int kept_staff = db_staff_getcur();
    std::string pin;
    std::string text =
        "FROMPIN=" + one_line(field_text(b->dbn_launched_by, 11, kCutBlanksTabs)) + "\n";
    if (find_launching_user(pin)) {
        const _staff* s = db_staff_record();
        const char gender = s->dsf_gender[0] ? s->dsf_gender[0] : ' ';
        text +=
            "FROMEMAIL=" + one_line(field_text(s->dsf_email, sizeof s->dsf_email, kCutBlanksTabs)) +
            "\n";
        text += std::string("GENDER=") + gender + "\n";
        text += "CALLNUMBER=" + one_line(call_at_number()) + "\n";
    }
    if (kept_staff > 0) db_staff_setcur(kept_staff);
    const message_option_block& o = message_options();
    text += "CALLERID=" + one_line(std::string(o.callerid, strnlen(o.callerid, sizeof o.callerid))) +
            "\n";
    text += "MESSAGE=" + one_line(sign_text_buffers().plain) + "\n";
    text += std::string("RECORD=") + BannerFlagLetter(b->dbn_opt_1168[0]) + "\n";
    text += "PIN,EMAIL,WORKPHONE,WORKDIRECTLYTOVOICEMAIL\n";
    return text;
}

// The current user's e-mail goes into a person's line when the message sends
// e-mail, or the user takes e-mail and the message follows the delivery
// selection.
std::string line_email() {
    const _bann* b = db_bann_record();
    const _staff* s = db_staff_record();
    if (!s) return "";
    const bool email = BannerFlagLetter(b->dbn_email_option) == 'Y' ||
                       ((s->dsf_device_mask & 0x20) && BannerFlagLetter(b->dbn_opt_1436[0]) == 'Y');
    return email ? field_text(s->dsf_email, sizeof s->dsf_email, kCutBlanksTabs) : "";
}

}  // namespace

int BannerGetDispatchPID(_hardware* device, char* port, int port_size, char* trunk,
                         int trunk_size, int quiet, long* hardware_record, int /*option*/,
                         int mode) {
    if (port && port_size > 0) port[0] = 0;
    if (trunk && trunk_size > 0) trunk[0] = 0;
    if (hardware_record) *hardware_record = 0;
    const _hardware* card = is_sound_card(device) ? device : nullptr;
    if (mode == 2) return -1;
    if (BannerVoiceDispatchQuery(0, 10, card, port, port_size, trunk, trunk_size, quiet,
                                 hardware_record) > 0)
        return -1;
    const int pid = BannerVoiceDispatchQuery(0, 9, card, port, port_size, trunk, trunk_size, quiet,
                                             hardware_record);
    if (!quiet)
        log_printf(3, 3, "", "BannerGetDispatchPID() to pid=%d asterisk_port=%s voip_trunk=%s",
                   pid, port ? port : "", trunk ? trunk : "");
    return pid;
}

void BannerRecordAtLaunch() {
    _bann* b = db_bann_record();
    std::string pin;
    if (!find_launching_user(pin)) {
        log_printf(3, 1, "", "BannerRecordAtLaunch() did not find PIN=%s", pin.c_str());
        return;
    }
    DialRequest r;
    r.number = call_at_number();
    apply_connection(r.number, r.caller_id);
    // The number stays with the message; the option byte behind it is
    // cleared so that the launch does not ask for a recording again.
    string_copy_pad(b->dbn_pin_1707, r.number.c_str(), sizeof b->dbn_pin_1707);
    b->dbn_opt_1718 = 0;
    if (db_bann_write() < 0)
        log_printf(3, 1, "", "---> ERROR %d BannerRecordAtLaunch() message write", db_engine_error);
    const std::string dir = field_text(b->dbn_directory, 31, kCutBlanksTabs),
                      name = field_text(b->dbn_name, 31, kCutBlanksTabs);
    log_printf(3, 3, "",
               "Requesting voice record message before launching message for %s from dir='%s' "
               "msg='%s'.",
               pin.c_str(), dir.c_str(), name.c_str());
    r.recipient = field_text(b->dbn_pin, 11, kCutBlanksTabs);
    r.launcher = pin;
    r.number = field_text(b->dbn_pin_1707, sizeof b->dbn_pin_1707, kCutBlanksTabs);
    r.operation = kRecordBeforeLaunch;
    r.all_devices = b->dbn_all_devices;
    queue_dial_request(r);
}

void BannerDispatchCallToLauncher() {
    wtc_pending_text[0] = 0;
    const _bann* b = db_bann_record();
    std::string pin;
    if (!find_launching_user(pin)) {
        log_printf(3, 1, "", "BannerDispatchCallToLauncher() did not find PIN=%s", pin.c_str());
        return;
    }
    const _staff* s = db_staff_record();
    const int call_at = s->dsf_call_at[0];
    DialRequest r;
    r.number = call_at_number();
    if (staff_call_at_is_work(call_at)) {
        std::string number = staff_work_number(s->dsf_work_phone, s->dsf_work_addition);
        if (apply_connection(number, r.caller_id)) r.number = number;
    }
    r.recipient = field_text(b->dbn_pin, 11, kCutBlanksTabs);
    r.launcher = pin;
    r.operation = kCallLauncher;
    r.zone = uint8_t(call_at);
    queue_dial_request(r);
}

int BannerTgvoiceDeliveryError() {
    _wtc* w = db_wtc_record();
    log_printf(3, 1, "", "BannerTgvoiceDeliveryError() resetting PID delivery %d.", w->dwc_flag);
    w->dwc_flag = -1;
    return db_wtc_write();
}

void BannerLogPhoneCall(const _hardware* device, const char* number) {
    const _wtc* w = db_wtc_record();
    const std::string prefix =
        field_text(w->dwc_dial_prefix, sizeof w->dwc_dial_prefix, kCutBlanksTabs);
    const std::string data = field_text(w->dwc_data, sizeof w->dwc_data, kCutBlanksTabs);
    if (w->dwc_zone && std::strchr("CDHIOPWX", w->dwc_zone)) {
        log_printf(3, 4, "", "BannerLogPhoneCall for pin=%s callat='%c' phone=%s%s",
                   field_text(w->dwc_guon_table, 11, kCutBlanksTabs).c_str(), w->dwc_zone,
                   prefix.c_str(), data.c_str());
    } else if (is_sound_card(device)) {
        log_printf(3, 1, "", "BannerLogVoice dispatch to device %s",
                   field_text(device->device_id, sizeof device->device_id, kCutBlanksTabs).c_str());
    } else {
        log_printf(3, 2, "", "BannerLogPhoneCall to phone=%s%s", prefix.c_str(),
                   number ? number : data.c_str());
    }
}

void BannerSetDialToken(int into_record) {
    char token[4];
    std::snprintf(token, sizeof token, "%03d", 1);
    if (into_record)
        std::memcpy(db_wtc_record()->dwc_dial_token, token, sizeof token);
    else
        std::memcpy(wtc_pending_dial_token, token, sizeof token);
}

int BannerCheckMessageDialSchedule() {
    const _wtc w = *db_wtc_record();
    const std::string from = field_text(w.dwc_from_pin, 11, kCutBlanksTabs),
                      to = field_text(w.dwc_guon_table, 11, kCutBlanksTabs);
    const std::string data = field_text(w.dwc_data, 31, kCutBlanksTabs);
    const _syspa* sys = db_syspa_record();
    if (!sys || !flag_is_yes(sys->allow_pbx_dial & 0xff)) {
        log_printf(3, 3, "",
                   "BannerCheckMessageDialSchedule() system parameters has 'Allow PBX Dial' turned "
                   "off. from %s to %s for '%s' ",
                   from.c_str(), to.c_str(), data.c_str());
        return 0;
    }
    if (!code_is(w.dwc_rec_type, "DS") || w.dwc_pid_or_pin != 0 || w.dwc_stream_number > 0)
        return 1;
    if (BannerMessageDialScheduleAllows(banner_current_time(), w.dwc_record_num)) return 1;
    log_printf(3, 3, "",
               "BannerCheckMessageDialSchedule() 'dial schedule' prevents dialing from %s to %s "
               "for '%s' ",
               from.c_str(), to.c_str(), data.c_str());
    return 0;
}

void BannerCheckRemoveCall(long message_record) {
    WtcKeyScope key(1);
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    std::memcpy(w->res_id, db_system_code, sizeof w->res_id);
    std::memcpy(w->dwc_rec_type, "DS", 3);
    for (int r = db_wtc_find(); r > 0; r = db_wtc_next()) {
        if (std::strncmp(w->res_id, db_system_code, 4) != 0 || !code_is(w->dwc_rec_type, "DS"))
            break;
        if (w->dwc_record_num != message_record) continue;
        log_printf(3, 0, "",
                   "BannerCheckRemoveCall() removing dispatched call due to message cancelled.");
        db_wtc_delete();
        return;
    }
}

int BannerWaitForAnotherClose(long return_pid, long return_windows_pid) {
    WtcKeyScope key(1);
    _wtc* w = db_wtc_record();
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->res_id, db_system_code, sizeof w->res_id);
        std::memcpy(w->dwc_rec_type, "BU", 3);
        for (int r = db_wtc_find(); r > 0; r = db_wtc_next()) {
            if (std::strncmp(w->res_id, db_system_code, 4) != 0 || !code_is(w->dwc_rec_type, "BU"))
                break;
            if (w->dwc_return_pid != return_pid || w->dwc_return_windows_pid != return_windows_pid)
                continue;
            log_printf(3, 1, "", "BannerWaitForAnotherClose() found another Inbox close for process %ld.",
                       return_pid);
            return 1;
        }
        process_sleep_ms(200);
    }
    return 0;
}

const char* BannerSipDialListPath() {
    static thread_local std::string path;
    const std::string stamp = string_skip_blanks(
        field_text(db_bann_record()->dbn_launch_dtsec, 12, kCutBlanksTabs).c_str());
    path = plain_file_part(stamp)
               ? platform::rooted("/home/tollgar/record/tgsipdial." + stamp + ".list")
               : std::string();
    return path.c_str();
}

int BannerAddSipDialLine(const char* pin, const char* work_phone, const char* voicemail) {
    const std::string path = BannerSipDialListPath();
    if (path.empty()) {
        log_printf(3, 1, "", "BannerAddSipDialLine() launch stamp '%s' is no plain file name",
                   field_text(db_bann_record()->dbn_launch_dtsec, 12, kCutBlanksTabs).c_str());
        return -1;
    }
    std::string text;
    if (::access(path.c_str(), F_OK) != 0) text = dial_list_header();
    text += one_line(pin ? field_text(pin, 11, kCutBlanksTabs) : "") + "," +
            one_line(line_email()) + "," + one_line(work_phone ? work_phone : "") + "," +
            one_line(voicemail ? voicemail : "") + "\n";
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0) {
        log_printf(3, 1, "", "BannerAddSipDialLine() cannot write %s", path.c_str());
        return -1;
    }
    const bool written = write_all(fd, text);
    ::close(fd);
    if (!written) return -1;
    ++g_sip_dial_lines;
    return 0;
}

int banner_sip_dial_lines() {
    return g_sip_dial_lines;
}

int EventExistsForCall(const char* type, const char* pin, long message_record) {
    db_event_setkey(3);
    _event* e = db_event_record();
    std::memset(e, 0, sizeof *e);
    std::memcpy(e->res_id, db_system_code, sizeof e->res_id);
    string_copy_pad(e->dev_owner_pin, pin ? pin : "", sizeof e->dev_owner_pin);
    char subject[12];
    std::snprintf(subject, sizeof subject, "%11ld", message_record);
    std::memcpy(e->dev_subject, subject, sizeof subject);
    e->dev_type[0] = type ? type[0] : 0;
    const _event wanted = *e;
    if (db_event_find() <= 0) return 0;
    return std::strncmp(e->res_id, wanted.res_id, 4) == 0 &&
                   std::memcmp(e->dev_owner_pin, wanted.dev_owner_pin, 11) == 0 &&
                   std::memcmp(e->dev_subject, wanted.dev_subject, 12) == 0 &&
                   e->dev_type[0] == wanted.dev_type[0]
               ? 1
               : 0;
}

namespace {

// The time the message started showing: its display slot's or fifo entry's
// start, else its launch time.
long started_at(long record) {
    int slot = -1, index = -1;
    if (_hardware* d = recno_find_record(nullptr, record, &slot); d && slot >= 0)
        return d->display_slots[slot].start_time;
    if (_hardware* d = banner_find_fifo_record(record, &index); d && index >= 0)
        return d->fifo[index].start_time;
    return std::atol(field_text(db_bann_record()->dbn_launch_dtsec, 12, kCutBlanksTabs).c_str());
}

// The recipient's earliest active "VOICE MESSAGE", 0 when none.
long earliest_voice_message(const char* recipient) {
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, db_system_code, sizeof b->res_id);
    std::memcpy(b->dbn_pin, recipient, sizeof b->dbn_pin);
    std::memcpy(b->dbn_status, "ACTIVE     ", sizeof b->dbn_status);
    long best = 0, best_start = 0;
    for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
        if (std::memcmp(b->dbn_pin, recipient, sizeof b->dbn_pin) != 0 ||
            std::strncmp(b->dbn_status, "ACTIVE     ", 11) != 0)
            break;
        if (field_text(b->dbn_name, 31, kCutBlanksTabs) != "VOICE MESSAGE") continue;
        const long record = db_bann_getcur();
        const long start = started_at(record);
        if (best == 0 || start < best_start) best = record, best_start = start;
        db_bann_setcur(int(record));  // the walk goes on from here
    }
    return best;
}

}  // namespace

void execute_modem_respond() {
    const _wtc command = *db_wtc_record();
    db_wtc_delete();
    const int kept_key = db_bann_getkey();
    char recipient[11];
    string_copy_pad(recipient, field_text(command.dwc_guon_table, 11, kCutBlanksTabs).c_str(), 11);
    db_bann_setkey(9);
    const long record = earliest_voice_message(recipient);
    db_bann_setkey(kept_key);
    if (record <= 0) return;
    if (db_bann_setcur(int(record)) <= 0) {
        log_printf(3, 2, "", "---> ERROR %d execute_modem_respond() setcur %ld", db_engine_error,
                   record);
        return;
    }
    _bann* b = db_bann_record();
    launch_hook_begin();
    respond_hook_begin();
    const std::string pin = field_text(b->dbn_pin, 11, kCutBlanksTabs);
    if (!pin.empty() && db_staff_find_pin(pin.c_str()) > 0) {
        const _staff* s = db_staff_record();
        launch_decode_set("#lastname", "",
                          field_text(s->dsf_last_name_typed, 19, kCutBlanksTabs).c_str(), "");
        launch_decode_set("#firstname", "",
                          field_text(s->dsf_first_name_typed, 18, kCutBlanksTabs).c_str(), "");
        launch_decode_set("#shortname", "",
                          field_text(s->dsf_short_name_typed, 11, kCutBlanksTabs).c_str(), "");
        launch_decode_set("#pin", "", pin.c_str(), "");
        launch_decode_set("#destin", "", field_text(b->dbn_sign_group, 31, kCutBlanksTabs).c_str(),
                          "");
    }
    char resolved[12];
    string_copy_pad(resolved, pin.c_str(), 11);
    VariableResolveSender(resolved);
    VariableSetResponderPin(resolved);
    BannerStoreMessageText(nullptr, nullptr, nullptr, nullptr);
    b->dbn_flag_letter[0] = 'S';
    b->dbn_flag_letter[1] = 0;
    b->dbn_opt_1220[1] = '1';
    datetime_now_dtsec(b->dbn_reply_dtsec);
    if (db_bann_write() < 0)
        log_printf(3, 1, "", "---> ERROR %d IN UPDATE execute_modem_respond()", db_engine_error);
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    wtc_pending_expect_return = 0;
    wtc_pending_record2 = int32_t(record);
    wtc_pending_operation = uint8_t(b->dbn_flag_letter[0]);
    w->dwc_flag = 1;
    w->dwc_baudrate = 0;
    if (command_wtc(WtcAction::add, WtcCommand::BU, WtcProcess::BM, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0)
        wtc_write_error_log(__FILE__, __LINE__);
}

void voice_dispatch_reset() {
    g_sip_dial_lines = 0;
}
