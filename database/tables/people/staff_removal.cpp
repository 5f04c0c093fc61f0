// Staff removal, side files and user requests (see staff_removal.h).
//
// The bulk removals walk the staff table in batch mode (so the rights filter
// hides nobody) and start their walk again after every deletion, since the
// record that followed the deleted one is no longer current. A delete that
// fails would be found again for ever, so it ends the walk and the count so
// far is the answer; the same holds for every find-and-delete walk here.
//
// Names that become part of a path (a PIN, an e-mail address, a user file
// name) must be one plain path component, and the ids that go into the
// banner program's removal command line only letters, digits, "_", "." and
// "-": anything else would let a stored text reach other files.
#include "database/tables/people/staff_removal.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/link/tio.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_table.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/voice/voice.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr const char* kSourceName = "database\\db_staff";
constexpr const char* kUsersFolder = "/home/tollgar/record/Users/";

long long g_alias_rebuild_time = 0;

_staff* U() {
    return staff_record();
}

bool own_code(const char* res_id) {
    return std::strncmp(res_id, db_system_code, 4) == 0;
}

// Records come back only from the local tables; over the link a walk
// could compare nothing.
bool records_come_back() {
    return talvik_link_mode == 0 && talvik_second_remote_mode == 0;
}

// One path component of letters, digits, "_", "." and "-": safe inside the
// banner program's command line and its file patterns.
bool command_safe(const std::string& text) {
    if (!platform::safe_file_name(text)) return false;
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != '_' && c != '.' && c != '-') return false;
    return true;
}

int remove_file(const std::string& path) {
    return std::remove(platform::rooted(path).c_str());
}

// ---- the bulk walk ----

// Walks the system's users from the start the fill sets up and deletes every
// one that doomed() picks, starting again after each deletion; ends at
// another system's record, at the end, where ended() says, or at a delete
// that fails. remove(pin) deletes the current user.
template <class Fill, class Ended, class Doomed, class Remove>
int bulk_delete(int key, Fill fill, Ended ended, Doomed doomed, Remove remove) {
    if (!U() || !db_staff_lookup_possible()) return 0;
    staff_key_scope key_scope;
    staff_batch_scope batch;
    staff::setkey(key);
    int count = 0;
    for (bool again = true; again;) {
        again = false;
        _staff& u = *U();
        std::memcpy(u.res_id, db_system_code, sizeof u.res_id);
        fill(u);
        for (int r = db_staff_find(); r > 0; r = db_staff_next()) {
            if (!own_code(u.res_id) || ended(u)) break;
            if (!doomed(u)) continue;
            const std::string pin = field_text(u.dsf_pin, kCutWhite);
            if (!remove(pin)) return count;
            ++count;
            again = true;
            break;
        }
    }
    return count;
}

// Start at the first PIN of the system.
void from_first_pin(_staff& u) {
    u.dsf_pin[0] = 0;
    u.dsf_password[0] = 0;
}

// The dependents, then the user; false when the delete failed.
bool remove_with_dependents(const std::string& pin) {
    staff_delete_dependents(pin.c_str());
    return db_staff_delete() >= 0;
}

bool class_is(const _staff& u, const char* code) {
    return tables::same_as(u.dsf_class, code);
}

// A field's first five characters, blank-padded to five.
std::string code5(const char* text, size_t width) {
    std::string s(text, strnlen(text, width < 5 ? width : 5));
    s.resize(5, ' ');
    return s;
}

// Queues a request to the banner program and wakes it; 0 queued, 1 failed.
int queue_for_banner(WtcCommand command, WtcProcess source, long line) {
    const int r =
        command_wtc(WtcAction::add, command, source, WtcProcess::BB, SystemGetBannerPid(), 0);
    if (r) wtc_write_error_log(kSourceName, line);
    SystemWakeBanner();
    return r;
}

}  // namespace

// ---- bulk removal ----

int StaffDeleteExpiredCustomers(int days, long long now) {
    return bulk_delete(
        0, from_first_pin, [](const _staff&) { return false; },
        [&](const _staff& u) {
            if (!class_is(u, "CST")) return false;
            if (days < 0) return true;
            // 64 bits: a large age must not wrap round into the past.
            const long long stamp = tables::number(u.dsf_date_stamp);
            return tables::is_blank(u.dsf_device1) &&
                   stamp + static_cast<long long>(days) * kSecondsPerDay < now;
        },
        [](const std::string& pin) {
            if (db_staff_delete() < 0) return false;
            table_banner_delete_user_messages(pin.c_str());
            voice_delete_user_recordings(pin.c_str());
            table_distribution_delete_owned_records(pin.c_str());
            return true;
        });
}

int StaffDeleteClass(const char* class_code) {
    const std::string code = class_code ? class_code : "";
    return bulk_delete(
        3, from_first_pin, [](const _staff&) { return false; },
        [&](const _staff& u) { return class_is(u, code.c_str()); }, remove_with_dependents);
}

int StaffDeleteListMembers(const char* list) {
    char name[31];
    string_copy_pad(name, list ? list : "", sizeof name);
    return bulk_delete(
        16,
        [&](_staff& u) {
            std::memcpy(u.dsf_membership, name, sizeof name);
            u.dsf_last_name[0] = 0;
            u.dsf_first_name[0] = 0;
        },
        [&](const _staff& u) { return !tables::same(u.dsf_membership, name); },
        [](const _staff& u) { return !class_is(u, "LST") && !class_is(u, "QRV"); },
        remove_with_dependents);
}

int StaffDeleteColonPins() {
    return bulk_delete(
        3, from_first_pin, [](const _staff&) { return false; },
        [](const _staff& u) { return std::memchr(u.dsf_pin, ':', strnlen(u.dsf_pin, 11)); },
        remove_with_dependents);
}

void staff_delete_dependents(const char* pin) {
    if (db_sort_record()) db_sort_add_update_delete(7, 3);
    if (!db_hard_record()) return;
    // Every app of the owner; a delete that fails would be found again.
    while (db_hard_find_mobile_app_owner(pin) > 0)
        if (db_hard_delete() < 0) break;
}

int staff_delete_person_entries(const char* pin) {
    _dist* d = db_dist_record();
    if (!d || !records_come_back()) return 0;
    char person[11];
    string_copy_pad(person, pin ? pin : "", sizeof person);
    db_dist_setkey(12);
    int r;
    for (;;) {
        std::memcpy(d->res_id, db_system_code, sizeof d->res_id);
        std::memcpy(d->dds_person_pin, person, sizeof person);
        tables::put(d->dds_kind, "PE");
        d->dds_list[0] = 0;
        r = db_dist_find();
        if (r <= 0 || !own_code(d->res_id) || !tables::same_as(d->dds_kind, "PE") ||
            !tables::same(d->dds_person_pin, person))
            break;
        if (db_dist_delete() < 0) break;
    }
    return r;
}

int StaffCancelActiveUserMessages(const char* pin) {
    _bann* b = db_bann_record();
    char owner[11];
    string_copy_pad(owner, pin ? pin : "", sizeof owner);
    int count = 0;
    if (b && records_come_back()) {
        db_bann_setkey(9);
        std::memcpy(b->res_id, db_system_code, sizeof b->res_id);
        std::memcpy(b->dbn_pin, owner, sizeof owner);
        tables::put(b->dbn_status, "ACTIVE");
        b->dbn_add_key[0] = 0;
        for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
            if (!own_code(b->res_id) || !tables::same(b->dbn_pin, owner) ||
                !tables::same_as(b->dbn_status, "ACTIVE"))
                break;
            table_banner_respond_to_message(3, 0, 0, long(b->dbn_stream), 0, owner, 0);
            ++count;
        }
    }
    log_printf(3, 2, "", "StaffCancelActiveUserMessages() cancelled %d messages for %s", count,
               owner);
    return count;
}

int StaffFindWhiteboardStatus(const char* pin, char* code, char* text, int* number,
                              char* upper_text) {
    if (text) text[0] = 0;
    if (upper_text) upper_text[0] = 0;
    if (number) *number = 0;
    const std::string wanted = code5(code ? code : "", 5);
    char list[31] = "";
    _dist* d = db_dist_record();
    if (d && records_come_back() && table_distribution_user_status_list(pin, list, 0) &&
        string_has_text(list, sizeof list)) {
        char name[31];
        string_copy_pad(name, list, sizeof name);
        db_dist_setkey(7);
        std::memcpy(d->res_id, db_system_code, sizeof d->res_id);
        tables::put(d->dds_kind, "WL");
        std::memcpy(d->dds_list, name, sizeof name);
        d->dds_person_pin[0] = 0;
        for (int r = db_dist_find(); r > 0; r = db_dist_next()) {
            if (!own_code(d->res_id) || !tables::same_as(d->dds_kind, "WL") ||
                !tables::same(d->dds_list, name))
                break;
            // A whiteboard-status row keeps its status code in the first-name field.
            if (code5(d->dds_first_name, 5) != wanted) continue;
            if (text) string_copy_max(text, d->dds_text_376, sizeof d->dds_text_376);
            if (upper_text) {
                string_copy_max(upper_text, d->dds_text_376, sizeof d->dds_text_376);
                for (char* c = upper_text; *c; ++c)
                    *c = char(std::toupper(static_cast<unsigned char>(*c)));
            }
            if (number) *number = d->dds_opt_407;
            return 0;
        }
    }
    if (code) string_copy_pad(code, "", 5);
    return -1;
}

void StaffNextGpaPin(char* output, int trace) {
    int count = 0;
    if (U() && db_staff_lookup_possible()) {
        staff_key_scope key_scope;
        staff_batch_scope batch;
        staff::setkey(3);
        _staff& u = *U();
        std::memcpy(u.res_id, db_system_code, sizeof u.res_id);
        tables::put(u.dsf_pin, "_GPA0000");
        for (int r = db_staff_find(); r > 0; r = db_staff_next()) {
            const std::string pin = field_text(u.dsf_pin, kCutWhite);
            const size_t at = pin.find("_GPA");
            if (!own_code(u.res_id) || at == std::string::npos) break;
            if (trace) std::printf("pin='%s'\n", pin.c_str());
            if (std::atoi(pin.c_str() + at + 4) != count) {
                if (trace) std::printf("found pin=%s\n", pin.c_str());
                break;
            }
            ++count;
            if (trace) std::printf("next %d\n", count);
        }
    }
    if (output) std::snprintf(output, 11, "%s%04d", "_GPA", count);
}

// ---- requests ----

int StaffRemoveLocationFiles(const char* pin, const char* identity) {
    const std::string p = field_text(pin, std::string_view::npos, " \t\n\v\f\r");
    const std::string id = field_text(identity, std::string_view::npos, " \t\n\v\f\r");
    if (tables::blank(p.c_str()) || tables::blank(id.c_str())) return 0;
    if (!command_safe(p) || !command_safe(id)) {
        log_printf(3, 1, "", "StaffRemoveLocationFiles() refused pin='%s' id='%s'", p.c_str(),
                   id.c_str());
        return 0;
    }
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    std::snprintf(wtc_pending_text, sizeof wtc_pending_text,
                  "/usr/bin/rm /home/tollgar/record/Users/sonitor*%s*.txt; /usr/bin/rm "
                  "/home/tollgar/record/Users/mobile.location.%s.*txt &",
                  id.c_str(), p.c_str());
    queue_for_banner(WtcCommand::SC, WtcProcess::NS, __LINE__);
    w->dwc_return_pid = static_cast<int32_t>(getpid());
    w->dwc_return_windows_pid = 0;
    string_copy_max(wtc_pending_text, "SONITORUPDATE_QUIET", sizeof wtc_pending_text);
    return queue_for_banner(WtcCommand::mm, WtcProcess::DU, __LINE__);
}

void StaffQueuePinCommand(const char* pin) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    string_copy_max(w->dwc_from_pin, pin ? pin : "", sizeof w->dwc_from_pin);
    if (command_wtc(WtcAction::add, WtcCommand::mD, WtcProcess::BB, WtcProcess::BB, 0, 0))
        wtc_write_error_log(kSourceName, __LINE__);
}

int StaffQueueRequestHook(const char*, long) {
    return 0;
}

// ---- side files ----

int StaffReportsToNameFile(int op, char* text, int size) {
    char path[200];
    std::snprintf(path, sizeof path, "/home/tollgar/record/reports_to_name%s.%ld.txt",
                  TimeShareGetDotName(), long(db_staff_getcur()));
    switch (op) {
        case 0:
        case 2: {
            const std::string value = field_text(text, std::string_view::npos, " \t\n\v\f\r");
            if (!value.empty()) SystemWriteFile(value.c_str(), int(value.size()), path, 0);
            return 0;
        }
        case 1: {
            if (!text || size < 1) return 0;
            text[0] = 0;
            if (SystemReadFile(text, size, path) <= 0) text[0] = 0;
            string_trim_white(text);
            return text[0] ? 1 : 0;
        }
        case 3:
            remove_file(path);
            return 0;
        default:
            return 0;
    }
}

int StaffHoldUuidFile(char* first, int first_size, char* second, int second_size, int op) {
    if (!U()) return 0;
    const std::string pin = field_text(U()->dsf_pin, kCutWhite);
    if (!platform::safe_file_name(pin)) return 0;
    const std::string path = std::string("/home/tollgar/record/Users/hold.uuid") +
                             TimeShareGetDotName() + "." + pin + ".txt";
    switch (op) {
        case 2: {
            const std::string value =
                std::string(first ? first : "") + "," + std::string(second ? second : "");
            SystemWriteFile(value.c_str(), int(value.size()), path.c_str(), 0);
            SystemSetFileMode(path.c_str(), 0644);
            return 0;
        }
        case 1: {
            char buffer[1024] = "";
            if (SystemReadFile(buffer, sizeof buffer, path.c_str()) <= 0 || !buffer[0]) return 0;
            const std::string content(buffer);
            const size_t comma = content.find(',');
            const std::string a = content.substr(0, comma);
            const std::string b = comma == std::string::npos ? "" : content.substr(comma + 1);
            if (first && first_size > 0) string_copy_max(first, a.c_str(), first_size);
            if (second && second_size > 0) string_copy_max(second, b.c_str(), second_size);
            return 1;
        }
        case 3:
            remove_file(path);
            return 0;
        default:
            return 0;
    }
}

int staff_user_file_path(char* output, int size, const char* name, const char* prefix) {
    if (!output || size < 1) return 0;
    output[0] = 0;
    char cut[50];
    string_copy_max(cut, name ? name : "", sizeof cut);
    const std::string n = field_text(cut, std::string_view::npos, " \t\n\v\f\r");
    if (!platform::safe_file_name(n)) return 0;
    std::snprintf(output, size_t(size), "%s%s%s", kUsersFolder, prefix ? prefix : "", n.c_str());
    return 1;
}

int staff_optin_file_path(char* output, int size, const char* email) {
    if (!output || size < 1) return 0;
    output[0] = 0;
    const std::string e = field_text(email, std::string_view::npos, " \t\n\v\f\r");
    if (!platform::safe_file_name(e)) return 0;
    std::snprintf(output, size_t(size), "%sopt%s.%s", kUsersFolder, TimeShareGetDotName(),
                  e.c_str());
    return 1;
}

void staff_remove_optin_file() {
    const _staff* u = U();
    if (!u || !class_is(*u, "OPT") || !string_has_text(u->dsf_email, sizeof u->dsf_email)) return;
    char path[200];
    if (staff_optin_file_path(path, sizeof path, field_text(u->dsf_email, kCutWhite).c_str()))
        remove_file(path);
}

// ---- alias rebuild ----

int StaffCheckRun_newaliases(long long now) {
    if (g_alias_rebuild_time > 0 && g_alias_rebuild_time < now) {
        log_printf(3, 0, "", "StaffCheckRun_newaliases() executing.");
        run_command("/usr/sbin/newaliases &", 0);
        g_alias_rebuild_time = 0;
    }
    return 0;
}

void staff_set_alias_rebuild_time(long long when) {
    g_alias_rebuild_time = when;
}
