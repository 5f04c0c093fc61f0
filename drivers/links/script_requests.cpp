// Requests to the server's banner program (see script_requests.h).
//
// A command line queued here is run by the banner program on the server, so
// what outside text goes into it is checked first: a device id never holds
// "/" or "..", and a contact field or e-page never holds a quote or a control
// character; a refused request is logged and not queued. The lines keep
// their form for the program that runs them.
//
// Answers are waited for at most HARDWARE_ANSWER_TIMEOUT seconds (60); a
// missing answer is logged and the caller gets 0, so a banner program that
// never answers cannot hold its caller forever.
#include "drivers/links/script_requests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/queue/wtc_request.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/acting_user.h"
#include "messages/lists.h"
#include "messages/message_lookups.h"
#include "messages/message_options.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace {

constexpr const char* kFunctionsProgram = "/home/tollgar/bin/tgfunctions";
constexpr const char* kMultifactorScript = "/home/tollgar/bin/tgmultifactor";
constexpr const char* kMobileScript = "/home/tollgar/bin/tgmobileapp";

// No quote and no control character: the text stands between quotes.
bool safe_quoted_text(const std::string& text) {
    for (unsigned char c : text)
        if (c == '"' || c == '\'' || c < 0x20 || c == 0x7F) return false;
    return true;
}

void refuse(const char* caller, const char* what) {
    log_printf(3, 0, "", "%s() refused: the %s holds a character a command line cannot carry",
               caller, what);
}

// Queues the command line as "SC" from "NS" to the banner program.
bool queue_sc(const std::string& line, int expect_return, const char* from_pin = nullptr) {
    _wtc* w = db_wtc_record();
    if (!w) return false;
    w->dwc_return_pid = std::int32_t(getpid());
    w->dwc_return_windows_pid = 0;
    if (from_pin) string_copy_pad(w->dwc_from_pin, from_pin, sizeof w->dwc_from_pin);
    wtc_pending_expect_return = std::uint8_t(expect_return);
    string_copy_max(wtc_pending_text, line.c_str(), sizeof wtc_pending_text);
    const int failed = command_wtc(WtcAction::add, WtcCommand::SC, WtcProcess::NS, WtcProcess::BB,
                                   SystemGetBannerPid(), 0);
    wtc_pending_expect_return = 0;
    if (failed) {
        wtc_write_error_log("db_hardw", __LINE__);
        return false;
    }
    return true;
}

// Waits for the answer command from "BB" to "NS" for this process and
// deletes it: true when it came within the answer wait.
bool wait_answer(WtcCommand command, int poll_ms, const char* caller) {
    const std::int64_t deadline =
        platform::clock_monotonic_ms() + std::int64_t(HardwareAnswerTimeout()) * 1000;
    for (;;) {
        if (command_wtc(WtcAction::find, command, WtcProcess::BB, WtcProcess::NS, long(getpid()),
                        0) == 1) {
            db_wtc_delete();
            return true;
        }
        if (platform::clock_remaining_ms(deadline) <= 0) {
            log_printf(3, 0, "", "%s() no answer within %d seconds", caller,
                       HardwareAnswerTimeout());
            return false;
        }
        process_sleep_ms(poll_ms);
    }
}

// ---- default input rules ----

struct rule_message {
    const char* name;
    const char* text;
    const char* hyperlink_query;  // options-file link to the list page, or null
};
struct rule {
    const char* pattern;
    int message;  // index into the set's messages, or -1 with name
    const char* name;
};
struct rule_set {
    const char* kind;
    const char* directory;
    const char* recipient;
    rule_message messages[3];
    rule rules[4];
};

const rule_set kRuleSets[] = {
    {"XML       ",
     "SYSTEM.DEFAULT.FIREPANEL      ",
     "SDS       ",
     {},
     {{"*Restore *", -1, "RESTORE"},
      {"*Alarm *", -1, "ALARM"},
      {"*Supervisory *", -1, "SUPERVISORY"},
      {"*Trouble *", -1, "TROUBLE"}}},
    {"TGSA      ",
     "SYSTEM.SHOOTER.DETECTION      ",
     "SDS       ",
     {{"TRINITY SOUND TECH ACTIVE     ", "ACTIVE SHOOTER DETECTED: #lifesafetynote", nullptr}},
     {{"*\"cmd\": \"73\"*", 0, nullptr}}},
    {"ALCATRAZ  ",
     "SYSTEM.ALCATRAZ               ",
     "SYSALERT  ",
     {{"ALCATRAZ CROSSING             ", "Alcatraz crossing: #deviceid #devicenote", nullptr},
      {"ALCATRAZ TAILGATE             ", "Alcatraz tailgate: #deviceid #devicenote", nullptr},
      {"ALCATRAZ UNKNOWN USER         ", "Alcatraz unknown: #deviceid #devicenote", nullptr}},
     {{"*CrossingByUnknownUser*", 0, nullptr},
      {"*TailgatingByUnknownUser*", 1, nullptr},
      {"*UnauthorizedEntryByUnknownUser*", 2, nullptr}}},
    {"SHOOTER DT",
     "SYSTEM.SHOOTER.DETECTION      ",
     "SDS       ",
     {{"SHOOTER DETECTED              ", "ACTIVE SHOOTER DETECTED: #lifesafetynote", nullptr}},
     {{"*MT:DET*", 0, nullptr}}},
    {"SOUNDINTEL",
     "SYSTEM.SOUND.INTELLIGENCE     ",
     "SDS       ",
     {{"SHOOTER DETECTED              ", "ACTIVE SHOOTER DETECTED: #lifesafetynote", nullptr},
      {"AGGRESSION DETECTED           ", "ACTIVE AGGRESSION DETECTED: #lifesafetynote",
       "loadActiveAggressionLocation=1"},
      {"GLASS BREAK DETECTED          ", "ACTIVE GLASS BREAK DETECTED: #lifesafetynote",
       "loadActiveGlassBreakLocation=1"}},
     {{"*SI:SHOTDETECTED*", 0, nullptr},
      {"*SI:AGGRESSION*", 1, nullptr},
      {"*SI:GLASSBREAK*", 2, nullptr}}},
};

// Fixed bytes of a created message: text fields by offset, width and value.
struct text_at {
    int offset, width;
    const char* value;
    char fill;  // 0: the value blank-padded; else the width filled with this
};
constexpr text_at kMessageTexts[] = {
    {498, 69, nullptr, 'R'},  {568, 69, nullptr, 'R'},  {638, 69, nullptr, 'R'},
    {1959, 69, nullptr, 'R'}, {2029, 69, nullptr, 'R'}, {708, 69, nullptr, 'N'},
    {778, 69, nullptr, 'N'},  {848, 69, nullptr, 'N'},  {2099, 69, nullptr, 'N'},
    {2169, 69, nullptr, 'N'}, {918, 69, nullptr, ' '},  {988, 69, nullptr, ' '},
    {1058, 69, nullptr, ' '}, {2239, 69, nullptr, ' '}, {2309, 69, nullptr, ' '},
    {2664, 1, "T", 0},        {2668, 1, "0", 0},
};

unsigned char* raw(_bann* b) {
    return reinterpret_cast<unsigned char*>(b);
}

void add_message(const rule_set& set, const rule_message& m) {
    if (BannerFindMessage(set.directory, "LF", m.name) > 0) return;
    _bann* b = db_bann_record();
    if (!b) return;
    std::memset(b, 0, sizeof *b);
    string_copy_max(b->res_id, db_system_code, sizeof b->res_id);
    string_copy_pad(b->dbn_kind, "LF", sizeof b->dbn_kind);
    string_copy_pad(b->dbn_status, "NOTACTIVE", sizeof b->dbn_status);
    string_copy_pad(b->dbn_name, m.name, sizeof b->dbn_name);
    string_copy_pad(b->dbn_sign_group, "ALL SIGNS", sizeof b->dbn_sign_group);
    string_copy_pad(b->dbn_directory, set.directory, sizeof b->dbn_directory);
    string_copy_pad(b->dbn_pin, set.recipient, sizeof b->dbn_pin);
    string_copy_pad(b->dbn_text, m.text, 71);
    for (const text_at& t : kMessageTexts) {
        char* at = reinterpret_cast<char*>(raw(b) + t.offset);
        if (t.fill)
            std::memset(at, t.fill, size_t(t.width));
        else
            std::memcpy(at, t.value, size_t(t.width));
    }
    b->dbn_limit_1196 = 999;
    b->dbn_limit_1200 = 999;
    raw(b)[1171] = 1;
    raw(b)[1436] = 1;
    b->dbn_duration = 300;
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    string_copy_pad(b->dbn_created_dtsec, now, sizeof b->dbn_created_dtsec);
    if (db_bann_add() <= 0) return;
    if (m.hyperlink_query) {
        message_option_block& o = message_options();
        o = message_option_block{};
        char link[1000];
        std::snprintf(link, sizeof link, "http://127.0.0.1/cgi-bin/tglist%s.cgi?%s",
                      TimeShareGetDotName(), m.hyperlink_query);
        std::snprintf(o.hyperlink, sizeof o.hyperlink, "%s", link);
        BannerOptions(db_bann_getcur(), 0);
    }
}

}  // namespace

int HardwareAnswerTimeout() {
    return config_get_int_range(nullptr, "HARDWARE_ANSWER_TIMEOUT", 60, 0, 3600);
}

void HardwareMultifactorCode(char (&code)[7]) {
    std::random_device source;  // the system's random source
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 6; ++i) code[i] = char('0' + digit(source));
    code[6] = '\0';
}

void HardwareRequestDeviceReferenceList() {
    const std::string line = std::string(kFunctionsProgram) + " " + TimeShareGetCompanyOption() +
                             " -device_reference_list &";
    queue_sc(line, 0, acting_user.pin);
}

void HardwareRequestIdCardImport() {
    queue_sc(std::string(kFunctionsProgram) + " -identicard &", 0);
}

void HardwareSendMultifactorCode(const char* text) {
    _staff* s = db_staff_record();
    if (!s) return;
    const std::string contact = field_text(s->dsf_email, kCutBlanksTabs);
    const std::string pin = field_text(s->dsf_pin, kCutBlanksTabs);
    const std::string kind = text ? text : "";
    if (!safe_quoted_text(contact)) return refuse("HardwareSendMultifactorCode", "contact");
    if (!platform::safe_file_name(pin) || !platform::safe_file_name(kind))
        return refuse("HardwareSendMultifactorCode", "PIN or text");
    char code[7];
    HardwareMultifactorCode(code);
    const std::string path =
        platform::rooted("/home/tollgar/record/Users/mf" + std::string(TimeShareGetName()) + "." +
                         pin + "." + kind + ".txt");
    // Only the owner reads the code; it is written whole or not at all.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, code, 6) != 6) {
        if (fd >= 0) close(fd);
        log_printf(3, 0, "", "HardwareSendMultifactorCode() cannot write the code file errno=%d",
                   errno);
        return;
    }
    fchmod(fd, 0600);
    close(fd);
    queue_sc(std::string(kMultifactorScript) + " '" + contact + "' '" + code + "' &", 0);
}

void HardwareRemoveTapCache(const char* device_id) {
    char id[32];
    string_copy_max(id, device_id ? device_id : "", sizeof id);
    if (!string_has_text(id, sizeof id)) return;
    const std::string trimmed = trimmed_end(id, kCutBlanksTabs);
    if (!platform::safe_file_name(trimmed) || !safe_quoted_text(trimmed))
        return refuse("HardwareRemoveTapCache", "device id");
    std::string name;
    for (char c : trimmed) {
        if (c == ' ') name += '\\';
        name += c;
    }
    queue_sc("/usr/bin/rm /home/tollgar/record/tap_rs232_cache/" + name + ".*." +
                 TimeShareGetNameDot() + "txt &",
             0);
}

void HardwareMobileDeleteFromDatabase() {
    _hard* h = db_hard_record();
    if (!h || field_text(h->device_type, kCutNone) != "MOBILE APP") return;
    if (field_text(h->epage, kCutNone).find("Test") != std::string::npos) return;
    string_copy_max(h->epage, field_text(h->epage, kCutBlanksTabs).c_str(), sizeof h->epage);
    const std::string epage = field_text(h->epage, kCutNone);
    if (!safe_quoted_text(epage)) return refuse("HardwareMobileDeleteFromDatabase", "e-page");
    char dns[101] = "";
    SystemServerDnsName(dns, sizeof dns);
    // The answer file: private, under the path root.
    std::string tmp = platform::rooted("/tmp/tgappery.XXXXXX");
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        log_printf(3, 0, "", "HardwareMobileDeleteFromDatabase() no answer file errno=%d", errno);
        return;
    }
    close(fd);
    const std::string q = "\"";
    const std::string line = std::string(kMobileScript) + " " + q + "-delete" + q + " " + q +
                             "No Message" + q + " " + q + epage + q + " " + q + tmp + q + " " + q +
                             "30" + q + " " + q + q + " " + q + q + " " + q + q + " " + q + q +
                             " " + q + "0" + q + " " + q + dns + q + " " + q + TimeShareGetName() +
                             q + " &";
    if (program_type == 16) {
        if (queue_sc(line, 1) &&
            wait_answer(WtcCommand::SC, 600, "HardwareMobileDeleteFromDatabase")) {
            const std::int64_t deadline = platform::clock_monotonic_ms() + 5000;
            while (SystemFileSize(tmp.c_str(), nullptr) <= 0 &&
                   platform::clock_remaining_ms(deadline) > 0)
                process_sleep_ms(600);
        }
    } else {
        run_command(line.c_str(), 0);
    }
    char response[1001] = "";
    if (std::FILE* f = std::fopen(tmp.c_str(), "rb")) {
        response[std::fread(response, 1, 1000, f)] = '\0';
        std::fclose(f);
    }
    std::remove(tmp.c_str());
    if (!string_has_text(response, sizeof response))
        string_copy_max(response, "Done", sizeof response);
    log_printf(3, 0, "", "Mobile Delete from Database response=%s.", response);
}

int HardwareRequestWithReply(const char* text, int letter, const char* pin, const char* data,
                             const char* table, const char* sequence) {
    if (!text || !string_has_text(text, 61)) return 0;
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    std::memset(wtc_pending_text, 0, sizeof wtc_pending_text);
    std::memcpy(wtc_pending_text, text, strnlen(text, sizeof wtc_pending_text));
    string_copy_max(w->dwc_from_pin, pin ? pin : "", 11);
    string_copy_max(w->dwc_data, data ? data : "", sizeof w->dwc_data);
    string_copy_max(w->dwc_guon_table, table ? table : "", sizeof w->dwc_guon_table);
    // The sequence text runs from dwc_sequence over the bytes up to the PIN.
    char* seq = w->dwc_sequence;
    const size_t span = size_t(w->dwc_from_pin - seq);
    std::memset(seq, 0, span);
    std::memcpy(seq, sequence ? sequence : "",
                std::min(span - 1, strnlen(sequence ? sequence : "", 90)));
    w->dwc_baudrate = std::int32_t(static_cast<unsigned char>(letter));
    w->dwc_return_pid = std::int32_t(getpid());
    wtc_pending_expect_return = 1;
    const int failed = command_wtc(WtcAction::add, WtcCommand::mo, WtcProcess::NS, WtcProcess::BB,
                                   SystemGetBannerPid(), 0);
    wtc_pending_expect_return = 0;
    if (failed) wtc_write_error_log("db_hardw", __LINE__);
    SystemWakeBanner();
    return wait_answer(WtcCommand::mo, 200, "HardwareRequestWithReply") ? 1 : 0;
}

int HardwareCheckRemoveExtension(const char* kind_code, const char* device_id,
                                 const char* extension) {
    if (!kind_code || !(HardwareIsANDIPSpeakerSign(kind_code) || HardwareIsIPSpeaker(kind_code)))
        return 0;
    const char* id = device_id ? device_id : "";
    if (ListFindExtension(extension ? extension : "") <= 0) return 0;
    log_printf(3, 0, "", "HardwareCheckRemoveExtension() for deviceid='%s' and extension=%s", id,
               extension);
    db_list_delete();
    db_signs_delete_device(id, nullptr, nullptr);
    if (ListFindSignGroup(id) > 0) db_list_delete();
    if (ListFindAudioGroup(id) > 0) db_list_delete();
    return 1;
}

int default_rules_kind(const char* code) {
    for (const rule_set& s : kRuleSets)
        if (code && std::strncmp(code, s.kind, 10) == 0) return 1;
    return 0;
}

int HardwareCreateDefaultInputRules() {
    _hard* h = db_hard_record();
    if (!h) return 1;
    const std::string kind = field_text(h->device_type, kCutNone);
    const rule_set* set = nullptr;
    for (const rule_set& s : kRuleSets)
        if (kind == s.kind) set = &s;
    if (!set) return 1;
    const _hard device = *h;
    if (ListFindDirectory(set->directory) <= 0)
        CreateListType(2, set->directory, "", 31, set->directory,
                       std::strcmp(set->directory, "SYSTEM.DEFAULT.FIREPANEL      ") == 0 ? 0 : 32);
    for (const rule_message& m : set->messages)
        if (m.name) add_message(*set, m);
    const std::string id = field_text(device.deviceid, kCutNone);
    if (const int found = db_input_find_kind_device("20", id.c_str())) return found;
    int result = 0;
    for (const rule& r : set->rules) {
        if (!r.pattern) continue;
        _input* in = db_input_record();
        if (!in) return -1;
        std::memset(in, 0, sizeof *in);
        string_copy_max(in->res_id, db_system_code, sizeof in->res_id);
        string_copy_pad(in->din_deviceid, id.c_str(), sizeof in->din_deviceid);
        string_copy_max(in->din_kind, "20", sizeof in->din_kind);
        string_copy_max(in->din_long_text, r.pattern, sizeof in->din_long_text);
        string_copy_pad(in->din_location, r.message >= 0 ? set->messages[r.message].name : r.name,
                        sizeof in->din_location);
        string_copy_pad(in->din_label, set->directory, sizeof in->din_label);
        result = db_input_add();
    }
    return result;
}
