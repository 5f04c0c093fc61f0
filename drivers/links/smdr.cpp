// SMDR call records (see smdr.h). The session table holds three kinds of
// record for this module, all of one device:
//   kind 2  a call: opened by its first record, named after its own record
//           number, with originator, destination and the ADA flag;
//   kind 1  a station taking part in a call, found by station on every
//           later record, named after its call;
//   kind 3  one data line of the Valcom configuration, by section and item.
// The session record's generic layout is read here through smdr_session,
// copied in and out of the table's buffer, so that this module's field names
// never leak into the table module.
//
// Divisions:
//   the session record's generic layout, its load and store, and the small
//     helpers: fields, times, operation tests, columns, variables;
//   the record parser and the state filter;
//   call and station sessions: label, find, add and delete;
//   the system data kept per device and section;
//   one SMDR line handled (SMDRHandleRecord);
//   the Valcom system update and the rooms;
//   the queued lines taken each pass (SMDRTakeQueuedRecords).
#include "drivers/links/smdr.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/records/list_record.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/people/list.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/system/wtc.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/text.h"
#include "messages/lists.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/responses.h"
#include "messages/variable_arrays.h"
#include "platform/paths.h"

namespace {

struct smdr_session {
    char res_id[4];
    std::uint8_t kind;  // 1 station, 2 call, 3 system data
    std::uint8_t flag;  // 1
    char device[31];
    char opened_by[31];     // operation that opened the call
    char session_name[31];  // the call's own record number "%11ld"
    char added[12];
    char call_time[12];
    char originator[21];  // the station, for a station session
    char destination[21];
    char operation[31];  // the station, for a station session
    char reserved_196[36];
    std::int32_t call_record;
    char section[51];
    char data[80];
    char item[12];
    std::uint8_t ada;
    char blank_380[16];
    char blank_396[50];
    char blank_446[16];
    char blank_462[12];
    char blank_474[11];
    char reserved_485[3];
};
static_assert(sizeof(smdr_session) == SESSION_RECORD_SIZE);
static_assert(offsetof(smdr_session, opened_by) == 37);
static_assert(offsetof(smdr_session, session_name) == 68);
static_assert(offsetof(smdr_session, added) == 99);
static_assert(offsetof(smdr_session, call_time) == 111);
static_assert(offsetof(smdr_session, originator) == 123);
static_assert(offsetof(smdr_session, destination) == 144);
static_assert(offsetof(smdr_session, operation) == 165);
static_assert(offsetof(smdr_session, call_record) == 232);
static_assert(offsetof(smdr_session, section) == 236);
static_assert(offsetof(smdr_session, data) == 287);
static_assert(offsetof(smdr_session, item) == 367);
static_assert(offsetof(smdr_session, ada) == 379);
static_assert(offsetof(smdr_session, blank_474) == 474);

// Session keys of this module (see the session table's key list).
constexpr int kKeyName = 1;     // kind, flag, session name
constexpr int kKeyStation = 2;  // kind, flag, device, station
constexpr int kKeyItem = 3;     // kind, device, section, item number
constexpr int kKeyData = 4;     // kind, device, section, data text

constexpr const char* kDefaultDirectory = "SYSTEM.DEFAULT.SMDR           ";

template <size_t N>
void pad(char (&field)[N], const char* value) {
    string_copy_pad(field, value ? value : "", int(N));
}

bool load(smdr_session& s) {
    const _session* r = db_session_record();
    if (!r) return false;
    std::memcpy(&s, r, sizeof s);
    return true;
}

void store(const smdr_session& s) {
    if (_session* r = db_session_record()) std::memcpy(r, &s, sizeof s);
}

// A record with every text field blank (and the data text empty).
smdr_session blank_session(std::uint8_t kind, const char* device) {
    smdr_session s;
    std::memset(&s, 0, sizeof s);
    string_copy_max(s.res_id, db_system_code, sizeof s.res_id);
    s.kind = kind;
    s.flag = 1;
    for (auto* f : {&s.device, &s.opened_by, &s.session_name}) pad(*f, "");
    pad(s.added, "");
    pad(s.call_time, "");
    pad(s.originator, "");
    pad(s.destination, "");
    pad(s.operation, "");
    pad(s.section, "");
    pad(s.item, "");
    pad(s.blank_380, "");
    pad(s.blank_396, "");
    pad(s.blank_446, "");
    pad(s.blank_462, "");
    pad(s.blank_474, "");
    pad(s.device, device);
    return s;
}

bool own(const smdr_session& s) {
    return std::strncmp(s.res_id, db_system_code, sizeof s.res_id) == 0;
}

// Runs a find on the key with the fields of want; the found record in got.
bool find(int key, const smdr_session& want, smdr_session& got) {
    if (!db_session_record()) return false;
    db_session_setkey(key);
    store(want);
    return db_session_find() > 0 && load(got) && own(got);
}

bool next(smdr_session& got) {
    return db_session_next() > 0 && load(got) && own(got);
}

void item_text(char (&f)[12], int item) {
    char text[16];
    std::snprintf(text, sizeof text, "%11d", item);
    pad(f, text);
}

void section_field(char (&f)[51], const char* section) {
    pad(f, section);
}

// The record's call time as dtsec, from its "MM/DD/YY" and "HH:MM:SS".
void call_dtsec(const smdr_record& r, char (&out)[12]) {
    char dtsec[kDtsecSize];
    char time[9];
    std::snprintf(time, sizeof time, "%.2s%.2s%.2s", r.time, r.time + 3, r.time + 6);
    datetime_to_dtsec("MM/DD/YY", "HHMMSS", r.date, time, dtsec);
    pad(out, dtsec);
}

void now_dtsec(char (&out)[12]) {
    char dtsec[kDtsecSize];
    datetime_now_dtsec(dtsec);
    pad(out, dtsec);
}

bool is_one_of(const char* op, std::initializer_list<const char*> list) {
    for (const char* s : list)
        if (std::strcmp(op, s) == 0) return true;
    return false;
}

// Operations that end a call: its sessions go. "RELEASE" is handled apart,
// since an ADA call survives it.
bool ends_call(const char* op) {
    return is_one_of(
        op, {"ABANDON", "EVENT OFF", "TIMED OUT", "CRISIS OFF", "ADA CLEAR", "FIRE OFF", "TIME OFF",
             "RELAY OFF", "MIC OFF", "NT RNG OFF", "DOOR OFF", "HOLDAY OFF", "ALLCLR OFF",
             "TRNADO OFF", "FRELAY OFF", "NIGHT OFF", "PAGE REL"});
}

bool is_schedule(const char* op) {
    return is_one_of(op, {"SCHED AUTO", "SCHED ON", "SCHED OFF"});
}

// Columns [from, from + count) of the record, as far as the record goes.
std::string columns(const char* record, size_t length, size_t from, size_t count) {
    if (from >= length) return {};
    return std::string(record + from, std::min(count, length - from));
}

void set_variable(const char* name, const std::string& value) {
    launch_decode_set(name, "#text30", value.c_str(), "");
}

}  // namespace

int smdr_default_baud() {
    return 1200;
}

void SMDRParseRecord(const char* record, smdr_record* out) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    const char* text = record ? record : "";
    const size_t length = std::strlen(text);
    string_copy_max(out->date, columns(text, length, 0, 8).c_str(), sizeof out->date);
    string_copy_max(out->time, columns(text, length, 9, 8).c_str(), sizeof out->time);
    string_copy_pad(out->originator, columns(text, length, 19, 4).c_str(), sizeof out->originator);
    string_copy_pad(out->destination, columns(text, length, 24, 4).c_str(),
                    sizeof out->destination);
    string_copy_max(out->operation, trimmed_end(columns(text, length, 30, 30), kCutWhite).c_str(),
                    sizeof out->operation);
}

int CheckSkipSMDRState(const char* state, const char* operation) {
    if (!state || !operation || std::strncmp(state, "ADA CALL", 8) != 0 ||
        std::strcmp(operation, "EMERGENCY") != 0)
        return 0;
    log_printf(3, 0, "", "CheckSkipSMDRState from %s to %s", state, operation);
    return 1;
}

void SMDRSessionLabel(char* output, long record_number) {
    char label[40];
    std::snprintf(label, sizeof label, "%11ld", record_number);
    string_copy_pad(label, label, 27);
    string_append_max(label, "SMDR", sizeof label);
    string_copy_pad(output, label, 31);
}

int SMDRFindStationSession(const char* device, const char* station) {
    smdr_session want = blank_session(1, device), got;
    pad(want.operation, station);
    if (!find(kKeyStation, want, got)) return 0;
    return got.kind == 1 && got.flag == 1 && std::strncmp(got.device, want.device, 31) == 0 &&
                   std::strncmp(got.operation, want.operation, 31) == 0
               ? 1
               : 0;
}

int SMDRFindCallSession(const char* device, const char* session_name) {
    smdr_session want = blank_session(2, device), got;
    pad(want.session_name, session_name);
    if (!find(kKeyName, want, got)) return 0;
    return got.kind == 2 && got.flag == 1 &&
                   std::strncmp(got.session_name, want.session_name, 31) == 0
               ? 1
               : 0;
}

long SMDRAddCallSession(const char* device, const smdr_record& r) {
    smdr_session s = blank_session(2, device);
    pad(s.opened_by, r.operation);
    now_dtsec(s.added);
    call_dtsec(r, s.call_time);
    pad(s.originator, r.originator);
    pad(s.destination, r.destination);
    pad(s.operation, r.operation);
    s.ada = std::strcmp(r.operation, "ADA CALL") == 0 ? 1 : 0;
    store(s);
    if (db_session_add() <= 0) return 0;
    // The call is named after its own record number, known only now.
    const long number = db_session_getcur();
    char name[16];
    std::snprintf(name, sizeof name, "%11ld", number);
    pad(s.session_name, name);
    s.call_record = std::int32_t(number);
    store(s);
    db_session_write();
    return number;
}

int SMDRAddStationSession(const char* device, const smdr_record& r, const char* station,
                          long call_record) {
    smdr_session s = blank_session(1, device);
    pad(s.opened_by, r.operation);
    char name[16];
    std::snprintf(name, sizeof name, "%11ld", call_record);
    pad(s.session_name, name);
    now_dtsec(s.added);
    call_dtsec(r, s.call_time);
    pad(s.originator, station);
    pad(s.operation, station);
    s.call_record = std::int32_t(call_record);
    store(s);
    return db_session_add();
}

int SMDRDeleteSessions(const char* session_name) {
    int deleted = 0;
    for (std::uint8_t kind : {std::uint8_t(2), std::uint8_t(1)}) {
        for (;;) {
            smdr_session want = blank_session(kind, ""), got;
            pad(want.session_name, session_name);
            if (!find(kKeyName, want, got) || got.kind != kind || got.flag != 1 ||
                std::strncmp(got.session_name, want.session_name, 31) != 0)
                break;
            if (db_session_delete() <= 0) break;
            ++deleted;
        }
    }
    return deleted;
}

void SMDRStoreSystemData(const char* device, const char* section, int item, const char* text) {
    smdr_session want = blank_session(3, device), got;
    section_field(want.section, section);
    item_text(want.item, item);
    string_copy_max(want.data, text ? text : "", sizeof want.data);
    if (find(kKeyItem, want, got) && got.kind == 3 &&
        std::strncmp(got.device, want.device, 31) == 0 &&
        std::strncmp(got.section, want.section, 51) == 0 &&
        std::strncmp(got.item, want.item, 12) == 0) {
        std::memcpy(got.data, want.data, sizeof got.data);
        store(got);
        db_session_write();
        return;
    }
    store(want);
    db_session_add();
}

int SMDRSystemData(const char* device, const char* section, int item, char* output) {
    if (output) output[0] = '\0';
    smdr_session want = blank_session(3, device), got;
    section_field(want.section, section);
    item_text(want.item, item);
    if (!find(kKeyItem, want, got) || got.kind != 3 ||
        std::strncmp(got.device, want.device, 31) != 0 ||
        std::strncmp(got.section, want.section, 51) != 0 ||
        std::strncmp(got.item, want.item, 12) != 0)
        return 0;
    if (output) string_copy_max(output, field_text(got.data, kCutNone).c_str(), 81);
    return 1;
}

int SMDRSystemDataByPrefix(const char* device, const char* section, const char* key, char* output) {
    if (output) output[0] = '\0';
    char prefix[5];
    string_copy_pad(prefix, key ? key : "", sizeof prefix);
    smdr_session want = blank_session(3, device), got;
    section_field(want.section, section);
    std::memset(want.data, 0, sizeof want.data);
    std::memcpy(want.data, prefix, 4);
    if (!find(kKeyData, want, got) || got.kind != 3 ||
        std::strncmp(got.device, want.device, 31) != 0 ||
        std::strncmp(got.section, want.section, 51) != 0 || std::strncmp(got.data, prefix, 4) != 0)
        return 0;
    const std::string data = field_text(got.data, kCutNone);
    if (output) string_copy_max(output, data.size() > 4 ? data.c_str() + 4 : "", 81);
    return 1;
}

int SMDRLaunchOperationMessage(const char* device, const char* directory, const char* originator,
                               const char* destination, const char* operation, const char* date,
                               const char* time, const char* label) {
    const int current = db_session_getcur();
    VariableArraysClear();
    const std::string from = trimmed_end(originator ? originator : "", kCutWhite);
    const std::string to = trimmed_end(destination ? destination : "", kCutWhite);
    const std::string op = operation ? operation : "";
    set_variable("#smdr_originator", from);
    set_variable("#smdr_destination", to);
    set_variable("#smdr_organization", trimmed_end(device ? device : "", kCutWhite));
    // The sign group of each station's room, else the station itself.
    for (const auto& [variable, station] :
         {std::pair{"#smdr_org_sgroup", from}, std::pair{"#smdr_dest_sgroup", to}}) {
        std::string group = station;
        if (ListFindRoom(station.c_str(), device) > 0)
            if (const _list* l = db_list_record(); l && string_has_text(l->dls_list2, 31))
                group = field_text(l->dls_list2, kCutWhite);
        set_variable(variable, group);
    }

    char data[81] = "";
    std::string name;
    if (SMDRSystemDataByPrefix(device, "STATIONS", from.c_str(), data))
        name = trimmed_end(data, kCutWhite);
    const int number = std::atoi(to.c_str());
    if (op == "PAGE" || op == "EMER PAGE") {
        if (number == 0)
            name = "All Call";
        else if (SMDRSystemData(device, "GROUPNAMES", number + 16, data))
            name = trimmed_end(data, kCutWhite);
    } else if (op == "EMER TONE") {
        if (SMDRSystemData(device, "TONES", number, data)) {
            const int message = string_hex_to_int(data);
            if (SMDRSystemData(device, "TEXTMESSAGES", message, data))
                name = trimmed_end(data, kCutWhite);
            else
                log_printf(3, 0, "", "SMDR no TEXTMESSAGE found for EMER TONE %d.", message);
        }
    } else if (op == "EVENT ON") {
        const int event = std::atoi(from.substr(0, 2).c_str());
        if (SMDRSystemData(device, "EVENTS", event, data)) {
            char search[40];
            const char* t = time ? time : "";
            std::snprintf(search, sizeof search, "%d%.2s%.2s%.2s00", event, t,
                          t + std::min<size_t>(3, std::strlen(t)),
                          t + std::min<size_t>(6, std::strlen(t)));
            string_copy_pad(search, search, 12);
            // Walk the device's "EVENTS" lines in key order.
            smdr_session want = blank_session(3, device), got;
            section_field(want.section, "EVENTS");
            std::memset(want.item, 0, sizeof want.item);
            bool found = false;
            for (bool ok = find(kKeyItem, want, got);
                 ok && got.kind == 3 && std::strncmp(got.device, want.device, 31) == 0 &&
                 std::strncmp(got.section, want.section, 51) == 0;
                 ok = next(got)) {
                if (std::strncmp(got.data, search, 5) != 0) continue;
                const int message = string_hex_to_int(field_text(got.data, kCutNone).c_str() + 5);
                const int at = db_session_getcur();
                if (SMDRSystemData(device, "TEXTMESSAGES", message, data)) {
                    name = trimmed_end(data, kCutWhite);
                    found = true;
                    break;
                }
                log_printf(3, 0, "", "SMDR no TEXTMESSAGE found for EVENT ON %s", search);
                db_session_setkey(kKeyItem);
                db_session_setcur(at);
            }
            if (!found) log_printf(3, 0, "", "SMDR EVENT ON not found %s", search);
        }
    } else if (op == "FRELAY ON" || op == "FRELAY OFF" || op == "FRELAY AUT") {
        if (SMDRSystemData(device, "RELAYS", number, data)) {
            const int message = string_hex_to_int(data);
            if (message == 0)
                log_printf(3, 0, "", "SMDR operation %s no text message %d", op.c_str(), number);
            else if (SMDRSystemData(device, "TEXTMESSAGES", message, data))
                name = trimmed_end(data, kCutWhite);
        }
    } else if (op == "SCHED ON" || op == "SCHED OFF") {
        if (number == 0)
            name = "ALL";
        else if (SMDRSystemData(device, "GROUPNAMES", number, data))
            name = trimmed_end(data, kCutWhite);
    }
    set_variable("#smdr_name", name);

    const char* dir = nullptr;
    if (BannerFindMessage(directory, "LF", op.c_str()) > 0)
        dir = directory;
    else if (BannerFindMessage(kDefaultDirectory, "LF", op.c_str()) > 0)
        dir = kDefaultDirectory;
    if (dir) {
        char pin[11] = "          ";
        BannerLaunchNewMessage(1, pin, "SMDR", dir, op.c_str(), label, 0, int(WtcProcess::NS));
    }
    (void)date;
    if (current > 0) db_session_setcur(current);
    return 0;
}

int SMDRHandleRecord(const char* device, const char* directory, const char* record) {
    const std::string id = trimmed_end(device ? device : "", kCutWhite);
    // The device id joins a file name: only a plain name is used.
    std::string name = "log/tgbanner.smdr";
    if (!id.empty() && platform::safe_file_name(id)) name += "." + id;
    name += ".log";
    log_save_name();
    log_set_name(name.c_str());
    log_printf(3, 0, "", "SMDR Record %s", record ? record : "");

    smdr_record r;
    SMDRParseRecord(record, &r);
    const char* op = r.operation;
    if (std::strcmp(op, "SYS UPDATE") == 0) {
        ValcomSMDRSysUpdate(device);
        log_restore_name();
        return 0;
    }

    bool open = false;
    if (std::strcmp(op, "CALL") == 0)
        open = false;
    else if (std::strcmp(op, "CONNECT") == 0)
        open = SMDRFindStationSession(device, r.destination) == 1;
    else
        open = SMDRFindStationSession(device, r.originator) == 1 ||
               SMDRFindStationSession(device, r.destination) == 1;

    char label[31];
    if (open) {
        smdr_session station;
        load(station);
        if (CheckSkipSMDRState(field_text(station.opened_by, kCutNone).c_str(), op)) {
            log_restore_name();
            return 0;
        }
        SMDRSessionLabel(label, station.call_record);
        BannerReplyToLabel(1, label, "", "");
        const std::string call_name = field_text(station.session_name, kCutNone);
        int ada = 0;
        std::string from = r.originator, to = r.destination;
        if (SMDRFindCallSession(device, call_name.c_str())) {
            smdr_session call;
            load(call);
            ada = call.ada;
            if (is_one_of(op, {"ADA CLEAR", "STA HOLD", "STA HLD RC"})) {
                from = field_text(call.originator, kCutNone);
                to = field_text(call.destination, kCutNone);
            }
        }
        SMDRLaunchOperationMessage(device, directory, from.c_str(), to.c_str(), op, r.date, r.time,
                                   label);
        if (std::strcmp(op, "RELEASE") == 0) {
            if (ada)
                log_printf(3, 0, "", "SMDRDeleteSession not activated");
            else
                SMDRDeleteSessions(call_name.c_str());
        } else if (ends_call(op)) {
            SMDRDeleteSessions(call_name.c_str());
        }
    } else {
        const long call = SMDRAddCallSession(device, r);
        if (string_has_text(r.originator, sizeof r.originator))
            SMDRAddStationSession(device, r, r.originator, call);
        if (string_has_text(r.destination, sizeof r.destination))
            SMDRAddStationSession(device, r, r.destination, call);
        SMDRSessionLabel(label, call);
        SMDRLaunchOperationMessage(device, directory, r.originator, r.destination, op, r.date,
                                   r.time, label);
        if (is_schedule(op)) {
            char name_text[16];
            std::snprintf(name_text, sizeof name_text, "%11ld", call);
            SMDRDeleteSessions(name_text);
        }
    }
    log_restore_name();
    return 0;
}

void ValcomSMDRSysUpdate(const char* device) {
    char home[80];
    if (config_get_key(nullptr, "HOME", home, sizeof home) != 0) {
        log_printf(3, 0, "", "ValcomSMDRSysUpdate no HOME directory found.");
        return;
    }
    const std::string path = platform::rooted(trimmed_end(home, kCutWhite) + "/update/ccinfo.txt");
    std::FILE* f = std::fopen(path.c_str(), "r+");
    if (!f) {
        log_printf(3, 0, "", "ValcomSMDRSysUpdate cannot open %s errno=%d.", path.c_str(), errno);
        return;
    }
    log_printf(3, 0, "", "ValcomSMDRSysUpdate processing.");
    char line[80];
    char section[51];
    string_copy_pad(section, "", sizeof section);
    int item = 0;
    while (std::fgets(line, sizeof line, f)) {
        const std::string text = trimmed_end(line, kCutWhite);
        if (text.empty()) continue;
        if (text[0] == '[') {
            log_printf(3, 0, "", "SECTION NAME: %s", text.c_str());
            std::string name = text.substr(1);
            const size_t board = name.find("-BOARD");
            if (board != std::string::npos) {
                // Boards of one name share one sequence; board 00 starts it.
                if (name.find("00") != std::string::npos) item = 1;
                name = name.substr(0, board);
            } else {
                item = 1;
            }
            for (char& c : name)
                if (c == ']') c = ' ';
            string_copy_pad(section, name.c_str(), sizeof section);
        } else if (text[0] == ':') {
            log_printf(3, 0, "", "SECTION DATA: %s", text.c_str());
            SMDRStoreSystemData(device, section, item, text.c_str() + 1);
            ++item;
        }
    }
    std::fclose(f);
    std::remove(path.c_str());
    log_printf(3, 0, "", "ValcomSMDRSysUpdate complete.");
    SMDRUpdateRooms(device);
}

void SMDRUpdateRooms(const char* device) {
    smdr_session want = blank_session(3, device), got;
    section_field(want.section, "STATIONS");
    pad(want.item, "");
    for (bool ok = find(kKeyItem, want, got);
         ok && got.kind == 3 && std::strncmp(got.device, want.device, 31) == 0 &&
         std::strncmp(got.section, want.section, 51) == 0;
         ok = next(got)) {
        const int at = db_session_getcur();
        const std::string data = field_text(got.data, kCutNone);
        std::string station = data.substr(0, std::min<size_t>(4, data.size()));
        while (!station.empty() && station[0] == ' ') station.erase(0, 1);
        char padded[11];
        string_copy_pad(padded, station.c_str(), sizeof padded);
        const std::string name = trimmed_end(data.size() > 4 ? data.substr(4) : "", kCutWhite);
        if (ListFindRoom(padded, device) > 0) {
            if (_list* l = db_list_record()) {
                string_copy_pad(l->dls_name, padded, sizeof l->dls_name);
                string_copy_pad(l->dls_description, name.c_str(), sizeof l->dls_description);
                db_list_write();
                log_printf(3, 0, "", "SMDR Room update %s %s", padded, name.c_str());
            }
        } else {
            CreateListType(11, padded, device, 11, name.c_str(), 21);
        }
        db_session_setkey(kKeyItem);
        db_session_setcur(at);
    }
}

int SMDRTakeQueuedRecords() {
    _wtc* w = db_wtc_record();
    _hard* h = db_hard_record();
    if (!w || !h) return 0;
    // Collected first (on the key by command, so only "SM" records are
    // read): the handling launches messages, which queue records.
    std::vector<int> records;
    {
        WtcKeyScope key(1);
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->res_id, db_system_code, sizeof w->res_id);
        std::memcpy(w->dwc_rec_type, "SM", 3);
        for (int r = db_wtc_find(); r > 0; r = db_wtc_next()) {
            if (std::strncmp(w->res_id, db_system_code, 4) != 0 ||
                std::strncmp(w->dwc_rec_type, "SM", 3) != 0)
                break;
            if (std::strncmp(w->dwc_msg_destin, "BB", 2) == 0) records.push_back(db_wtc_getcur());
        }
    }
    int handled = 0;
    for (int r : records) {
        if (db_wtc_setcur(r) <= 0 || std::strncmp(w->dwc_rec_type, "SM", 2) != 0) continue;
        const std::string text(w->dwc_msg_buffer,
                               strnlen(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer));
        const long device_record = w->dwc_record_num;
        // Deleted before the handling: a record that upsets the handler is
        // not taken again on every pass. One the queue will not let go waits
        // for a later pass: handled now, it would be handled again then.
        if (db_wtc_delete() < 0) {
            log_printf(3, 0, "", "SMDRTakeQueuedRecords() record %d left queued for %s", r,
                       text.c_str());
            continue;
        }
        if (device_record <= 0 || db_hard_setcur(int(device_record)) <= 0) {
            log_printf(3, 0, "", "SMDRTakeQueuedRecords() no SMDR device %ld for %s", device_record,
                       text.c_str());
            continue;
        }
        const std::string device = field_text(h->deviceid, kCutNone);
        const std::string directory = field_text(h->directory, kCutNone);
        SMDRHandleRecord(device.c_str(), directory.c_str(), trimmed_end(text, kCutWhite).c_str());
        ++handled;
    }
    return handled;
}
