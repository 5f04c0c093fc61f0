// The message executors of the server command loop (see message_executors.h).
//
// Every executor takes what it needs from the work-queue record before it
// deletes it: the record buffer is shared by every request, and the answer
// that ends the command overwrites it. The answer rule: a requester that
// waits (dwc_expect_return set) is answered exactly once, on every road
// through the executor, failed reads and refused media links included, so
// that no requester waits out its time-out for an answer that never comes.
//
// Divisions:
//   the requester and its one answer, the small record tests, the command-list
//     runs of a message, the PBX recording, the presentation download and the
//     copy of a command list;
//   the state, its reset, the mark of a displayed instance and the
//     media-link test;
//   the new message or instance ("BN") and the database node's redisplay of a
//     message (board_init_show_message);
//   the changed or closed message ("BU"): the stop everywhere and the one
//     update;
//   the deleted message ("BD"), the cancel ("LT") and the terminate ("TT")
//     with the scan of its close answers.
#include "commands/executors/message_executors.h"
#include "commands/command_lists/command_list_operations.h"
#include "commands/executors/command_list_executor.h"
#include "commands/executors/loop_steps.h"
#include "commands/launch/message_launch_road.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "commands/voice/device_files.h"
#include "commands/voice/voice_dispatch.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/device_lookups.h"
#include "engine/hardware/hardware_list.h"
#include "engine/hardware/ip_functions.h"
#include "engine/inputs/server_monitors.h"
#include "engine/media/media_players.h"
#include "engine/messaging/command_list_launch.h"
#include "engine/messaging/display_checks.h"
#include "engine/messaging/message_stop.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/sign_clear.h"
#include "engine/sign/title_text.h"
#include "engine/timers/engine_timers.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_archive.h"
#include "messages/media_records.h"
#include "messages/message_launch.h"
#include "messages/message_times.h"
#include "messages/option_letters.h"
#include "messages/record_accessors.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/voice_files.h"
#include "platform/paths.h"

namespace {

MessageExecutorState g_state;
InstanceReachedHook g_reached_hook = nullptr;

constexpr long kAnswerPriority = 10000;  // "+++": before every other request
constexpr int kMediaFromUrl = 30;        // media kind: a presentation fetched from a URL
constexpr int kLinkMax = 200;            // bytes of the media record's file read as the link

// Where the answer to a command goes, taken before the record is deleted.
struct Requester {
    int expect = 0;
    int process = 0;  // number of dwc_msg_source
    char node[16] = {};
    long pid = 0;
    long windows_pid = 0;
    bool answered = false;
};

Requester requester_of(const _wtc& w) {
    Requester r;
    r.expect = w.dwc_expect_return;
    char source[3] = {w.dwc_msg_source[0], w.dwc_msg_source[1], 0};
    r.process = wtc_process_index(source);
    std::memcpy(r.node, w.dwc_return_node, sizeof r.node);
    r.pid = w.dwc_return_pid;
    r.windows_pid = w.dwc_return_windows_pid;
    return r;
}

// Answers once; a second call for the same command sends nothing.
void answer(Requester& r, WtcProcess to, long value = 0) {
    if (r.answered || !r.expect) return;
    r.answered = true;
    BannerNotifyProcess(int(to), r.expect, r.node, r.pid, r.windows_pid, value);
}

bool kind_is(const _bann& b, const char* kind) {
    return std::strncmp(b.dbn_kind, kind, 2) == 0;
}

void set_text(char* field, int width, const char* text) {
    string_copy_pad(field, text, width);
}

bool name_is(const _bann& b, const char* name) {
    char padded[31];
    string_copy_pad(padded, name, sizeof padded);
    return std::strncmp(b.dbn_name, padded, 30) == 0;
}

// The command-list context of the current message record: the lines that
// run are this instance's (its directory, name, record and stream tag), on
// behalf of the user who launched it, with the answer letter given (NUL but
// for a close with an answer). The context is shared by every command: left
// as the last message filled it, a close would run another message's lines.
void fill_command_list_context(char answer) {
    const _bann& b = *db_bann_record();
    command_list_context_reset();
    command_list_context& c = command_list_current();
    string_copy_pad(c.directory, field_text(b.dbn_directory, sizeof b.dbn_directory).c_str(),
                    int(sizeof c.directory));
    string_copy_pad(c.message, field_text(b.dbn_name, sizeof b.dbn_name).c_str(),
                    int(sizeof c.message));
    c.instance = db_bann_getcur();
    std::memcpy(c.stream_tag, b.dbn_stream_tag, sizeof c.stream_tag);
    string_copy_pad(c.acting_pin, field_text(b.dbn_launched_by, sizeof b.dbn_launched_by).c_str(),
                    int(sizeof c.acting_pin));
    c.answer = answer;
}

// The command lists of the moments, run for the message record `record`
// (made current and the context filled from it before each moment).
void run_command_lists(long record, std::initializer_list<int> moments, char answer = 0) {
    for (int moment : moments) {
        if (db_bann_setcur(int(record)) != record) return;
        fill_command_list_context(answer);
        CheckCommandList(moment);
    }
}

// The system parameters' record-at-launch setting.
long syspa_record_at_launch() {
    return syspa_field(&_syspa::record_at_launch);
}

void rewrite(const char* error_format, long record = 0) {
    if (db_bann_write() < 0) log_printf(3, 1, "", error_format, db_engine_error, record);
}

void mark_not_shown(const char* error_format, long record = 0) {
    _bann* b = db_bann_record();
    set_text(b->dbn_flag_letter, sizeof b->dbn_flag_letter, "N");
    set_text(b->dbn_status, sizeof b->dbn_status, "NOTACTIVE  ");
    rewrite(error_format, record);
}

// Publishes a system PBX recording and, when there is one, its voice
// evacuation copy.
void publish_pbx_recording() {
    char name[41] = "";
    if (BannerCheckSystemPBXMessage(name, sizeof name) > 0) BannerSendVoiceEvacFile(name);
}

// The media script fetches the presentation of a URL in the background; the
// link is one argument of its own, never part of a command line.
void start_presentation_download(long source_record, long record) {
    const _bann& b = *db_bann_record();
    const std::string dir = field_text(b.dbn_directory, sizeof b.dbn_directory);
    const std::string msg = field_text(b.dbn_name, sizeof b.dbn_name);
    char link[kLinkMax + 1] = "";
    const int count = SystemReadFile(link, sizeof link, banner_media_path());
    // A NUL inside the link stays in it (and refuses it).
    std::string trimmed(link, size_t(count > 0 ? count : 0));
    const size_t first = trimmed.find_first_not_of(" \t\r\n");
    const size_t last = trimmed.find_last_not_of(" \t\r\n");
    trimmed = first == std::string::npos ? "" : trimmed.substr(first, last - first + 1);
    if (!media_link_acceptable(trimmed.c_str(), int(trimmed.size()))) {
        log_printf(3, 1, "",
                   "execute_bann_new() refused the media PPT URL link for dir=%s msg=%s "
                   "(empty or with a control character)",
                   dir.c_str(), msg.c_str());
        return;
    }
    log_printf(3, 1, "",
               "execute_bann_new() multimedia PPT URL Download for dir=%s msg=%s. recno=%ld",
               dir.c_str(), msg.c_str(), record);
    // The script and the company option, which is two words ("-company",
    // the name), or none without a company.
    std::vector<std::string> words = script_words("tgvirtual_media.sh");
    for (const std::string& w :
         {std::string("-command"), std::string("PPTURL"), std::string("-create"),
          std::string("-serverfile"), trimmed, std::string("-interval"), std::string("5000"),
          std::string("-parent_recno"), std::to_string(source_record), std::string("-recno"),
          std::to_string(record)})
        words.push_back(w);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    run_program(argv.data(), 0);
}

bool line_belongs(const char (&dir)[31], const char (&msg)[31]);

// Positions the command-list table on the first line of the message (key 1:
// directory and name); true when that line belongs to it.
bool first_line_of(const char* directory, const char* name) {
    _start* s = db_start_record();
    std::memset(s, 0, sizeof *s);
    string_copy_max(s->res_id, db_system_code, sizeof s->res_id);
    string_copy_pad(s->dst_directory, directory, sizeof s->dst_directory);
    string_copy_pad(s->dst_message, name, sizeof s->dst_message);
    char dir[31], msg[31];
    std::memcpy(dir, s->dst_directory, sizeof dir);
    std::memcpy(msg, s->dst_message, sizeof msg);
    db_start_setkey(1);
    return db_start_find() > 0 && line_belongs(dir, msg);
}

bool line_belongs(const char (&dir)[31], const char (&msg)[31]) {
    const _start* s = db_start_record();
    return std::strncmp(s->res_id, db_system_code, sizeof s->res_id) == 0 &&
           std::strncmp(s->dst_directory, dir, sizeof dir) == 0 &&
           std::strncmp(s->dst_message, msg, sizeof msg) == 0;
}

// Copies the source message's command-list lines to the new message, unless
// it has lines already; the copy stops at the first line of another message
// or directory.
void copy_command_list(const char* directory, const char* source_name, const char* name) {
    if (!db_start_record()) return;
    if (first_line_of(directory, name)) {
        log_printf(3, 1, "",
                   "execute_bann_new() NOT duplicating command list for %s %s (as previous data "
                   "was found).",
                   directory, name);
        return;
    }
    log_printf(3, 1, "", "execute_bann_new() duplicating command list for %s %s", directory, name);
    bool found = first_line_of(directory, source_name);
    char dir[31], msg[31];
    string_copy_pad(dir, directory, sizeof dir);
    string_copy_pad(msg, source_name, sizeof msg);
    while (found) {
        _start* s = db_start_record();
        const int remembered = db_start_getcur();
        string_copy_pad(s->dst_message, name, sizeof s->dst_message);
        if (db_start_add() <= 0)
            log_printf(3, 1, "", "execute_bann_new() command list line %d not copied", remembered);
        if (db_start_setcur(remembered) <= 0) break;
        found = db_start_next() > 0 && line_belongs(dir, msg);
    }
}

}  // namespace

MessageExecutorState& message_executor_state() {
    return g_state;
}

void message_executors_reset() {
    g_state = MessageExecutorState{};
}

void message_executors_set_reached_hook(InstanceReachedHook hook) {
    g_reached_hook = hook;
}

bool message_instance_displayed(long record) {
    int slot = -1, fifo = -1;
    const bool reached = sched_find_record(record, 0, &slot, &fifo) != nullptr;
    if (reached && g_reached_hook) {
        std::vector<long> devices;
        for (const _hardware* d : sched_devices_of_record(record))
            if (d->record_number > 0) devices.push_back(d->record_number);
        g_reached_hook(record, devices);
    }
    // The instance runs now: active until its stop retires it, and shown
    // again by the engine's next start meanwhile. One that reached no device
    // is not shown: its launcher is told that it failed, and a device added
    // later must not show it at the engine's next start.
    if (db_bann_setcur(int(record)) == record) {
        if (reached) {
            set_text(db_bann_record()->dbn_status, sizeof db_bann_record()->dbn_status,
                     "ACTIVE     ");
            rewrite("---> ERROR %d IN WRITE OF THE SHOWN INSTANCE %ld: not marked ACTIVE",
                    record);
        } else {
            mark_not_shown("---> ERROR %d IN WRITE OF THE INSTANCE %ld SHOWN NOWHERE", record);
        }
    }
    return reached;
}

bool media_link_acceptable(const char* link, int size) {
    if (!link || size <= 0 || size > kLinkMax) return false;
    for (int i = 0; i < size; ++i)
        if (static_cast<unsigned char>(link[i]) < 0x20 || link[i] == 0x7F) return false;
    return true;
}

int BannerNotifyProcess(int process, int send, const char* node, long pid, long windows_pid,
                        long value) {
    if (!send) return 0;
    _wtc* w = db_wtc_record();
    if (!w) return 1;
    wtc_set_priority(kAnswerPriority);
    w->dwc_pid_or_pin = int32_t(value);
    string_copy_max(w->dwc_return_node, node ? node : "", sizeof w->dwc_return_node);
    const int failed = command_wtc(WtcAction::add, WtcCommand::BP, WtcProcess::BB,
                                   WtcProcess(process), pid, windows_pid);
    if (failed) wtc_write_error_log("support", __LINE__);
    wtc_request_done_hook();
    return failed;
}

void execute_bann_new() {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, "execute_bann_new", "%s", "");
    BannerTrackRecordSet(3, 0);
    _wtc* w = db_wtc_record();
    if (!w) return;
    Requester req = requester_of(*w);
    int operation = w->dwc_operation;
    const long record = w->dwc_record_num;
    const long command_stream = w->dwc_stream_number;
    const int flag = w->dwc_flag;
    const int quiet = w->dwc_zone;
    const int message_type = w->dwc_message_type;
    g_state.display_request = w->dwc_baudrate == 1 ? 1 : 0;
    db_wtc_delete();

    // The answer tells the requester whether the display put the message on
    // at least one device (1) or on none (0): its group holds no device.
    long reached = 0;
    auto finish = [&] {
        g_state.display_request = 0;
        answer(req, WtcProcess(req.process), reached);
        if (diagnostic_label_enabled("function_return"))
            log_printf(4, 0, "execute_bann_new", "%d", 0);
    };
    _bann* b = db_bann_record();
    if (!b || db_bann_setcur(int(record)) <= 0) {
        log_printf(3, 1, "", "---> ERROR %d BANN_NEW SETCUR IN execute_bann_new() record=%ld",
                   db_engine_error, record);
        return finish();
    }
    const std::string dir = field_text(b->dbn_directory, sizeof b->dbn_directory);
    const std::string msg = field_text(b->dbn_name, sizeof b->dbn_name);

    // Waits: for a voice recording, for multimedia content, for a recording
    // asked of the launcher.
    if ((name_is(*b, "ORBITON RECORD VOICE") || b->dbn_audio_source == '2') &&
        b->dbn_voice_record == 0) {
        if (req.expect & 0x80)
            log_printf(3, 1, "",
                       "execute_bann_new() waiting for record and play audio for dir=%s msg=%s.",
                       dir.c_str(), msg.c_str());
        else
            BannerDispatchCallToLauncher();
        return finish();
    }
    if (b->dbn_opt_2623 == 1 && !kind_is(*b, "LT")) {
        log_printf(3, 3, "",
                   "execute_bann_new() waiting for multimedia content for dir=%s msg=%s. recno=%ld",
                   dir.c_str(), msg.c_str(), record);
        return finish();
    }
    if (b->dbn_voice_record == 0 && syspa_record_at_launch() >= 1 && b->dbn_opt_1718 != 0) {
        BannerRecordAtLaunch();
        return finish();
    }
    if (b->dbn_display_code == kMediaFromUrl) {
        const long source = b->dbn_source_record;
        if (BannerFindMediaRecord(source, "") <= 0) {
            log_printf(
                3, 1, "",
                "execute_bann_new() ERROR - did not find the media PPT URL link for dir=%s msg=%s.",
                dir.c_str(), msg.c_str());
            // The requester is still answered: it would otherwise wait out
            // its time-out.
            return finish();
        }
        start_presentation_download(source, record);
        b = db_bann_record();
    }

    // Preparation.
    db_date_unhide_message(record, 0);
    db_bann_setcur(int(record));
    publish_pbx_recording();
    BannerPreLaunchStub();
    BannerPrepareLaunchOptions();
    BannerApplyLaunchYesOption();
    check_stop_updateable_message();
    if (db_bann_getcur() != record) db_bann_setcur(int(record));
    b = db_bann_record();
    if (b->dbn_stream == 0) {
        b->dbn_stream = int32_t(command_stream);
        rewrite("---> ERROR %d IN WRITE FOR execute_bann_new()");
    }

    // Template kinds become what they stand for.
    std::string source_name;
    const bool schedule_template = kind_is(*b, "sL"), launch_template = kind_is(*b, "sC"),
               content_template = kind_is(*b, "LT");
    if (schedule_template || launch_template || content_template) {
        if (schedule_template) {
            set_text(b->dbn_kind, sizeof b->dbn_kind, "SL");
            b->dbn_opt_1706 = 'C';
        } else if (launch_template) {
            set_text(b->dbn_kind, sizeof b->dbn_kind, "SC");
        } else {
            set_text(b->dbn_kind, sizeof b->dbn_kind, "LF");
            b->dbn_opt_2623 = 0;
            operation = 'N';
        }
        rewrite("---> ERROR %d IN WRITE FOR execute_bann_new()");
        const long source = b->dbn_source_record;
        if (source > 0 && db_bann_setcur(int(source)) > 0)
            source_name = field_text(db_bann_record()->dbn_name, sizeof b->dbn_name);
        db_bann_setcur(int(record));
        b = db_bann_record();
    }
    if (!source_name.empty() && source_name != msg) {
        copy_command_list(dir.c_str(), source_name.c_str(), msg.c_str());
        db_bann_setcur(int(record));
        b = db_bann_record();
    }

    // Decide by kind and operation.
    bool launched = false;
    // The display step hands the current record to every device it
    // addresses; a slot is picked for it.
    auto display = [&] {
        const int expiry = BannerExpireIntervalIndex();
        char letter = char(operation);
        display_new_message(nullptr, -1, command_stream, 0, 0, expiry >= 6 && expiry <= 10 ? 1 : 0,
                            message_type, &letter, 0);
        g_state.new_message_shown = 1;
        reached = message_instance_displayed(record) ? 1 : 0;
    };
    auto new_message_line = [&](const char* suffix) {
        const _bann& m = *db_bann_record();
        log_printf(3, 8, "",
                   "New Message: dir='%s' msg='%s' pin='%s' from='%s' cc='%s' 2cc='%s' "
                   "Sign:'%s' Audio:'%s'%s",
                   dir.c_str(), msg.c_str(), field_text(m.dbn_pin, sizeof m.dbn_pin).c_str(),
                   field_text(m.dbn_launched_by, sizeof m.dbn_launched_by).c_str(),
                   field_text(m.dbn_pin_1719, sizeof m.dbn_pin_1719).c_str(), "",
                   field_text(m.dbn_sign_group, sizeof m.dbn_sign_group).c_str(),
                   field_text(m.dbn_audio_group, sizeof m.dbn_audio_group).c_str(), suffix);
    };
    if (BannerIsLaunchKind(b->dbn_kind)) {
        mark_not_shown("---> ERROR %d IN WRITE FOR execute_bann_new()");
    } else if (operation == 'A') {
        if (!quiet) new_message_line(" (API)");
        g_state.api_launch = 1;
        display();
        g_state.api_launch = 0;
        check_resend_current_message();
        check_title_bar_text(nullptr, 0);
        return finish();
    } else if (operation == 'D') {
        if (!quiet) {
            BannerAutoStopMessages();
            run_command_lists(record, {7});
            db_bann_setcur(int(record));
            new_message_line("");
        }
        b = db_bann_record();
        char pin[12] = "";
        std::memcpy(pin, b->dbn_pin, sizeof b->dbn_pin);
        if (db_staff_find_pin(pin) > 0 && db_staff_record() &&
            std::strncmp(db_staff_record()->dsf_class, "ROM", 3) == 0) {
            db_bann_setcur(int(record));
            b = db_bann_record();
            if (BannerFlagLetter(b->dbn_opt_280[7]) != 'Y') {
                b->dbn_opt_280[7] = 'Y';
                rewrite("---> ERROR %d IN WRITE FOR execute_bann_new()");
            }
        }
        db_bann_setcur(int(record));
        display();
        launched = true;
    } else if (operation == 'N') {
        mark_not_shown("---> ERROR %d IN WRITE FOR execute_bann_new()");
    } else {
        db_bann_setcur(int(record));
        mark_not_shown("---> ERROR %d IN WRITE FOR execute_bann_new() NEW %ld", db_bann_getcur());
    }

    check_resend_current_message();
    check_title_bar_text(nullptr, 0);
    if (flag) {
        if (launched && notify_message_added(db_bann_getcur(), 0))
            run_command_lists(record, {1, 2});
        db_bann_setcur(int(record));
        b = db_bann_record();
        if (dir == "SYSTEM.DEFAULT" &&
            std::strstr(std::string(b->dbn_name, sizeof b->dbn_name).c_str(),
                        "RECORD VOICE MSG AND DELIVER  ")) {
            char pin[12] = "";
            std::memcpy(pin, b->dbn_pin, sizeof b->dbn_pin);
            BannerSetMessageWaitingIndicator(pin, 1);
        }
    }
    finish();
}

int board_init_show_message() {
    const _bann* b = db_bann_record();
    if (!b || db_bann_getcur() <= 0) return 0;
    // The display step as a launch takes it; the engine's restart flag (set
    // by board_init) has it pass over a device that shows the message already.
    char letter = 'D';
    display_new_message(nullptr, -1, b->dbn_stream, 0, 0, 0, 0, &letter, 0);
    return 0;
}

namespace {

// Stops the message everywhere it shows (record, no device, any slot).
int stop_everywhere(long record, long linked) {
    return stop_message(record, nullptr, -1, -1, 0, 1, linked);
}

// The close of the message: close mark "1", close stamp now, rewritten.
void close_message() {
    _bann* b = db_bann_record();
    set_text(b->dbn_state, sizeof b->dbn_state, "1");
    datetime_now_dtsec(b->dbn_reply_dtsec);
    if (db_bann_write() < 0)
        log_printf(3, 1, "", "---> ERROR %d closing message record %d", db_engine_error,
                   db_bann_getcur());
}

// One "BU" (the current work-queue record); true when another "BU" of the
// same requester was made current and is to be handled too.
bool bann_update_once() {
    _wtc* w = db_wtc_record();
    Requester req = requester_of(*w);
    const long record = w->dwc_record_num;
    const int operation = w->dwc_operation;
    db_wtc_delete();
    wtc_pending_operation = uint8_t(operation);
    VariableArraysClear();

    auto finish = [&] {
        const bool again = req.expect >= 2 && BannerWaitForAnotherClose(req.pid, req.windows_pid);
        if (diagnostic_label_enabled("function_return"))
            log_printf(4, 0, "execute_bann_update", "%d", 0);
        return again;
    };
    _bann* b = db_bann_record();
    if (!b || db_bann_setcur(int(record)) <= 0) {
        log_printf(3, 1, "", "---> ERROR %d BANN_UPDATE SETCUR in execute_bann_update() record=%ld",
                   db_engine_error, record);
        answer(req, WtcProcess::BM);
        return finish();
    }
    const long linked_record = b->dbn_tracking_record;
    publish_pbx_recording();
    db_bann_setcur(int(record));
    b = db_bann_record();
    char stream_tag[25] = "";
    std::memcpy(stream_tag, b->dbn_stream_tag, sizeof b->dbn_stream_tag);
    const long stream = b->dbn_stream;

    bool cancelled = false, not_shown = false, rebuild = false;
    if (b->dbn_flag_letter[0] == 'S') {
        banner_stop_media_players(0);
    } else if (b->dbn_flag_letter[0] == 'C') {
        cancelled = true;
        set_text(b->dbn_flag_letter, sizeof b->dbn_flag_letter, "S");
        set_text(b->dbn_kind, sizeof b->dbn_kind, "ZX");
        rewrite("---> ERROR %d IN WRITE FOR execute_bann_update()");
        banner_stop_media_players(0);
    } else if (b->dbn_flag_letter[0] == 'N') {
        not_shown = true;
    }
    db_bann_setcur(int(record));
    b = db_bann_record();

    if (kind_is(*b, "SC")) {
        int slot = -1, fifo = -1;
        if (_hardware* device = sched_find_record(record, 0, &slot, &fifo))
            stop_message(-1, device, slot, fifo, 0, 1, 0);
        EventDeleteByParentRecord(record, "B");
        answer(req, WtcProcess::BM);
        rebuild = true;
    } else if (operation == 'E') {
        run_command_lists(record, {4, 2});
        g_state.message_deleted = 0;
        cancelled = false;
        answer(req, WtcProcess::BM);
    } else {
        int slot = -1;
        long linked = 0;
        if (_hardware* device = recno_find_record(nullptr, record, &slot);
            device && device->display_slots && slot >= 0)
            linked = device->display_slots[slot].linked;
        if (b->dbn_flag_letter[0] == 'S') BannerNotifyUserListOwners();
        db_bann_setcur(int(record));
        if (stop_everywhere(record, linked) == 0) {
            StreamAddMessageTimes(stream_tag, stream);
            char parent_text[32] = "";
            StreamGetLinkParent(stream, parent_text);
            const int changed = notify_message_added(record, 0);
            if (!changed) {
                BannerArchiveZXrecords(record, 0);
            } else if (cancelled) {
                EventDeleteByParentRecord(record, "A");
                EventDeleteByParentRecord(record, "I");
                BannerArchiveZXrecords(record, 0);
            } else if (!not_shown) {
                run_command_lists(record, {4, 2});
                BannerArchiveZXrecords(record, 0);
            }
        }
        // The requester of a change is answered even after a "BD": it waits
        // for this answer whatever happened to other records.
        answer(req, WtcProcess::BM);
        rebuild = true;
    }

    check_resend_current_message();
    BannerUpdateLumicasterShowing(linked_record);
    check_title_bar_text(nullptr, 2);
    if (cancelled) BannerArchiveZXrecords(record, 0);
    if (rebuild) {
        EventResetTimers(-1);
        EventDeleteByParentRecord(record, "B");
        banner_schedule_decode_dateisam_to_eventisam(0, 0);
        BannerCheckRemoveCall(record);
    }
    return finish();
}

}  // namespace

void execute_bann_update() {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "execute_bann_update", "%s", "");
    if (!db_wtc_record()) return;
    while (bann_update_once()) {
    }
}

void execute_bann_delete() {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "execute_bann_delete", "%s", "");
    _wtc* w = db_wtc_record();
    if (!w) return;
    const int expect = w->dwc_expect_return;
    const long return_pid = w->dwc_return_pid;
    const int command_record = db_wtc_getcur();
    const long record = w->dwc_record_num;
    char return_node[16];
    std::memcpy(return_node, w->dwc_return_node, sizeof return_node);

    long result = 0;
    _bann* b = db_bann_record();
    if (!b || db_bann_setcur(int(record)) <= 0) {
        db_wtc_delete();
        log_printf(3, 1, "", "---> ERROR execute_bann_delete() glerror=%d record=%ld",
                   db_engine_error, record);
    } else {
        if (BannerIsLaunchKind(b->dbn_kind)) {
            EventDeleteByParentRecord(record, "B");
            db_bann_setcur(int(record));
        }
        result = db_bann_delete();
        int slot = -1, fifo = -1;
        if (_hardware* device = sched_find_record(record, 0, &slot, &fifo))
            stop_message(-1, device, slot, fifo, 0, 0, 0);
        else
            stop_message(record, nullptr, -1, -1, 0, 0, 0);
        g_state.message_deleted = 1;
        if (db_wtc_setcur(command_record) > 0) {
            std::memcpy(return_node, db_wtc_record()->dwc_return_node, sizeof return_node);
            db_wtc_delete();
        } else {
            log_printf(3, 1, "",
                       "---> ERROR errno=%d glerror=%d execute_bann_delete  db_wtc_setcur()", errno,
                       db_engine_error);
        }
    }
    if (expect) {
        w = db_wtc_record();
        wtc_set_priority(kAnswerPriority);
        w->dwc_parent_recno = int32_t(result);
        std::memcpy(w->dwc_return_node, return_node, sizeof return_node);
        if (command_wtc(WtcAction::add, WtcCommand::BE, WtcProcess::BB, WtcProcess::NS, return_pid,
                        0))
            wtc_write_error_log("support", __LINE__);
        wtc_request_done_hook();
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "execute_bann_delete", "%d", 0);
}

void execute_cancel_message() {
    _wtc* w = db_wtc_record();
    if (!w) return;
    const long record = w->dwc_record_num;
    _bann* b = db_bann_record();
    if (!b || db_bann_setcur(int(record)) <= 0) {
        log_printf(3, 1, "", "---> ERROR %d execute_cancel_message SETCUR %ld", db_engine_error,
                   record);
    } else {
        if (diagnostic_label_enabled("command_list"))
            log_printf(3, 1, "", "execute_cancel_message() stopping dir='%s' msg='%s'",
                       field_text(b->dbn_directory, sizeof b->dbn_directory).c_str(),
                       field_text(b->dbn_name, sizeof b->dbn_name).c_str());
        close_message();
        stop_everywhere(record, 0);
        BannerArchiveZXrecords(record, 0);
        EventDeleteByParentRecord(record, "B");
    }
    // The handlers above may have moved the work queue's buffer; the command
    // is the record the loop made current.
    db_wtc_delete();
}

void execute_terminate() {
    g_state.terminate_marker = 0;
    _wtc* w = db_wtc_record();
    if (!w) return;
    const int command_record = db_wtc_getcur();
    const long record = w->dwc_record_num;
    const long command_stream = w->dwc_stream_number;
    std::string answers(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer);
    _bann* b = db_bann_record();
    if (!b || db_bann_setcur(int(record)) <= 0) {
        if (diagnostic_label_enabled("tgbanner"))
            log_printf(3, 1, "", "---> ERROR %d execute_terminate SETCUR %ld", db_engine_error,
                       record);
    } else {
        if (diagnostic_label_enabled("command_list"))
            log_printf(3, 1, "", "execute_terminate() dir='%s' msg='%s'",
                       field_text(b->dbn_directory, sizeof b->dbn_directory).c_str(),
                       field_text(b->dbn_name, sizeof b->dbn_name).c_str());
        char stream_tag[25] = "";
        std::memcpy(stream_tag, b->dbn_stream_tag, sizeof b->dbn_stream_tag);
        close_message();
        const int stopped = stop_everywhere(record, 0);
        StreamAddMessageTimes(stream_tag, b->dbn_stream);
        if (stopped == 0 && notify_message_added(record, 0)) {
            EventResetTimers(4);
            for (const char* type : {"B", "A", "I"}) EventDeleteByParentRecord(record, type);
            g_state.close_answer = 0;  // this close's answers only
            execute_terminate_answers(answers.data(), int(answers.size()));
            run_command_lists(record, {4, 2}, g_state.close_answer);
            BannerArchiveZXrecords(record, 0);
        }
        (void)command_stream;
    }
    if (db_wtc_setcur(command_record) > 0) db_wtc_delete();
}

void execute_terminate_answers(const char* buffer, int size) {
    static constexpr const char* kYesNoKinds[] = {"#yesno", "?yesno", "#noyes", "?noyes"};
    int at = 0;
    // Each field ends at the next ETX (or the buffer's end).
    auto field = [&](std::string* out) {
        out->clear();
        while (at < size && buffer[at] != '\x03' && buffer[at] != '\0') *out += buffer[at++];
        if (at < size && buffer[at] == '\x03') ++at;
    };
    for (int entry = 0; entry < 50; ++entry) {
        if (at >= size) break;
        const int first = at;
        bool has_text = false;
        for (int i = first; i < size && i < first + 20 && buffer[i] && buffer[i] != '\x03'; ++i)
            if (buffer[i] != ' ') has_text = true;
        if (!has_text) continue;
        std::string name, kind, value, pin;
        field(&name);
        field(&kind);
        field(&value);
        field(&pin);
        chain_decode_set(name.c_str(), kind.c_str(), value.c_str(), pin.c_str());
        std::string bare = kind;
        while (!bare.empty() && bare.back() == ' ') bare.pop_back();
        for (const char* k : kYesNoKinds)
            if (bare == k && !value.empty()) g_state.close_answer = value[0];
    }
}
