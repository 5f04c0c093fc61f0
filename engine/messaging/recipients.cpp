// Paging and recipient distribution (see recipients.h).
//
// File names of the launch-list and badge-id files are made from record
// texts (company, PIN, list name, launch time): each part must stay inside
// one file name, so a part holding a path separator or ".." is refused with
// a log line and nothing is read, written or renamed.
//
// The recipient table holds 50 staff record numbers; a full table takes no
// more, and the expansion says so once in the log rather than losing people
// silently.
//
// Divisions:
//   the file and field helpers, and the expansion of a distribution: persons
//     accepted and taken, skipped persons tracked, explicit entries, logical
//     members, the sender's bounds;
//   the state, the selection and the page spawned as a new message;
//   the CSV field reader and the POCSAG encoder's status replies;
//   the recipient table: a staff record seen, taken or expanded, by mode;
//   the page text of a message for a pager (format_page_message).
#include "engine/messaging/recipients.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/state/engine_clock.h"
#include "engine/paging/driver_files.h"
#include "engine/messaging/command_list_launch.h"
#include "engine/messaging/voice_to_phone.h"
#include "engine/sign/node_delivery.h"
#include "engine/state/server_message_fields.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/text_macros.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/distribution.h"
#include "messages/instance_prepare.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/notes_tracking.h"
#include "messages/option_letters.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_references.h"
#include "platform/paths.h"

namespace {

RecipientState state;
char selection[SELECTION_BUFFER_SIZE + 1];

constexpr char kUserLists[] = "/home/tollgar/record/user_lists/";
constexpr char kRecordFolder[] = "/home/tollgar/record/";

std::string skip_blanks(const char* text) {
    return text ? string_skip_blanks(text) : "";
}

// A part of a file name (the company name may be empty) that keeps the name
// one component.
bool one_component(const std::string& part) {
    return part.empty() || platform::safe_file_name(part);
}
bool parts_ok(const char* operation, std::initializer_list<std::string> parts) {
    for (const std::string& p : parts)
        if (!one_component(p)) {
            log_printf(3, 0, "", "%s() refused the file name part '%s'", operation, p.c_str());
            return false;
        }
    return true;
}

std::string read_file(const std::string& path, int limit) {
    std::string buffer(std::size_t(limit) + 1, '\0');
    const int n = SystemReadFile(buffer.data(), limit + 1, path.c_str());
    if (n < 0) return {};
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}
void write_file(const std::string& path, const std::string& text) {
    SystemWriteFile(text.data(), int(text.size()), path.c_str(), 0);
}
bool rename_file(const std::string& from, const std::string& to) {
    return std::rename(platform::rooted(from).c_str(), platform::rooted(to).c_str()) == 0;
}

// A text field of the current staff record, trimmed; "" without a record.
template <std::size_t N>
std::string staff_text(char (_staff::*field)[N]) {
    const _staff* s = db_staff_record();
    return s ? field_text(s->*field, N) : std::string();
}
bool staff_is_list_user() {
    const std::string type = staff_text(&_staff::dsf_class);
    return type == "LST" || type == "QRV";
}
char yes_no(std::uint8_t byte) {
    return flag_is_yes(byte) ? 'Y' : 'N';
}

// Sort kinds: the staff key the walk uses, its name, and which bounds of the
// definition it keeps (organisation, department, class, group).
struct sort_row {
    int key;
    const char* name;
    bool org, dept, klass, group;
};
constexpr sort_row kSorts[] = {
    {4, "Last name, First name", false, false, false, false},
    {5, "First name, Last name", false, false, false, false},
    {8, "Org, Dept, Last name, First", true, true, false, false},
    {13, "Org, Last name, First name", true, false, false, false},
    {14, "Org, User Level, Last name, First", true, false, true, false},
    {19, "Org, Group, Last name, First", true, false, false, true},
    {16, "Org, First name, Last name", true, false, false, false},
    {17, "Org, Dept, User Level, Last, First", true, true, true, false},
    {0, "Additional People Only", false, false, false, false},
};

struct Expansion {
    std::string list_pin, group, dept, klass, org, list;
    std::set<std::string> excluded;  // trimmed PINs
    int sort = 0;
    int tracking = 0, delivery_flag = 0;
    bool full_logged = false;
};

std::string person_line(const Expansion&) {
    return staff_text(&_staff::dsf_pin) + " GRP=" + staff_text(&_staff::dsf_text_732) +
           " DEPT=" + staff_text(&_staff::dsf_text_194) +
           " CLASS=" + staff_text(&_staff::dsf_class) +
           " ORG=" + staff_text(&_staff::dsf_membership);
}

// The PINs of the list's excluding entries, trimmed, as the staff PIN is
// compared: every one of them, however many the list has (a piece "PIN,"
// takes at most 11 characters, so the count sizes a text that holds all).
std::set<std::string> excluded_pins(const std::string& list) {
    std::vector<char> text(651, 0);
    const int count = DistributionExcludedPins(list.c_str(), text.data(), int(text.size()));
    if (size_t(count) * 11 + 1 > text.size()) {
        text.assign(size_t(count) * 11 + 1, 0);
        DistributionExcludedPins(list.c_str(), text.data(), int(text.size()));
    }
    std::set<std::string> pins;
    for (std::string_view rest(text.data()); !rest.empty();) {
        const size_t comma = rest.find(',');
        const std::string pin = field_text(rest.data(), std::min(comma, rest.size()));
        if (!pin.empty()) pins.insert(pin);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return pins;
}

// The skip rules every candidate passes; true when the person is taken.
bool accept_person(Expansion& e) {
    const std::string pin = staff_text(&_staff::dsf_pin);
    if (pin == e.list_pin) {
        log_printf(3, 0, "", "SKIP LST as same pin as original PIN=%s", person_line(e).c_str());
        return false;
    }
    const _syspa* sys = db_syspa_record();
    if (db_staff_record()->dsf_opt_1063 != 0 && !(sys && flag_is_yes(sys->deactivated_stay_in_lists))) {
        log_printf(3, 0, "", "SKIP LST deactivated user in a LST PIN=%s", person_line(e).c_str());
        return false;
    }
    if (e.excluded.count(pin) != 0) return false;
    if (selection[0] && std::string(selection).find(pin + "\n") == std::string::npos) {
        log_printf(3, 0, "", "SKIP LST item from '%s' user %s not in selection list", e.list.c_str(),
                   pin.c_str());
        return false;
    }
    return true;
}

void take_person(Expansion& e, long staff_record) {
    const bool full = state.table[RECIPIENT_TABLE_SIZE - 1] != 0;
    recipient_record_seen(staff_record, 0);
    ++state.count;
    if (full && !e.full_logged) {
        log_printf(3, 0, "",
                   "banner_send_to_all_recipients() list '%s' has more than %d people: recipients "
                   "were not recorded",
                   e.list.c_str(), RECIPIENT_TABLE_SIZE);
        e.full_logged = true;
    }
    if (!staff_text(&_staff::dsf_reports_to).empty() && bann_field(&_bann::dbn_supervisor) == 'Y') {
        BannerCheckVoiceMessageToPhone(e.delivery_flag);
        if (db_staff_setcur(int(staff_record)) <= 0)
            log_printf(3, 0, "",
                       "banner_send_to_all_recipients() message to phone logical staff setcur "
                       "error %d %d %ld",
                       db_staff_seterror(), 0, staff_record);
    }
}

// A skipped person of the list still gets a line in the message's tracking
// file: the message's recipient and acting PINs name the person for that one
// line, then take their own values back (the record is not written).
void track_skipped_person(const std::string& pin) {
    _bann* b = db_bann_record();
    if (!b) return;
    char recipient[sizeof b->dbn_pin], acting[sizeof b->dbn_forward_pin];
    std::memcpy(recipient, b->dbn_pin, sizeof recipient);
    std::memcpy(acting, b->dbn_forward_pin, sizeof acting);
    string_copy_pad(b->dbn_pin, pin.c_str(), sizeof b->dbn_pin);
    string_copy_pad(b->dbn_forward_pin, pin.c_str(), sizeof b->dbn_forward_pin);
    BannerQRVWriteTrackingLine(4, '6');
    std::memcpy(b->dbn_pin, recipient, sizeof recipient);
    std::memcpy(b->dbn_forward_pin, acting, sizeof acting);
}

// The explicit person entries of the list, in key order; their PINs.
std::vector<std::string> explicit_entries(Expansion& e, bool take) {
    std::vector<std::string> pins;
    _dist* d = db_dist_record();
    if (!d) return pins;
    std::vector<_dist> entries;
    db_dist_setkey(5);
    std::memset(d, 0, sizeof *d);
    std::memcpy(d->res_id, db_system_code, 4);
    string_copy_pad(d->dds_kind, "PE", sizeof d->dds_kind);
    string_copy_pad(d->dds_list, e.list.c_str(), sizeof d->dds_list);
    const std::string list_padded(d->dds_list, 31);
    for (int r = db_dist_find(); r > 0; r = db_dist_next()) {
        if (std::strncmp(d->res_id, db_system_code, 4) != 0 || std::strncmp(d->dds_kind, "PE", 2) != 0 ||
            std::string(d->dds_list, 31) != list_padded)
            break;
        entries.push_back(*d);
    }
    for (const _dist& entry : entries) {
        if (entry.dds_state == 2) continue;
        const std::string pin = field_text(entry.dds_person_pin, 11);
        pins.push_back(pin);
        if (!take) continue;
        if (db_staff_find_pin(pin.c_str()) <= 0) {
            log_printf(3, 0, "", "banner_send_to_all_recipients pin %s not found.", pin.c_str());
            continue;
        }
        const long staff_record = db_staff_getcur();
        if (accept_person(e))
            take_person(e, staff_record);
        else if (e.tracking)
            track_skipped_person(pin);
    }
    return pins;
}

// The people the definition's bounds select, walked in the sort's key order.
void logical_people(Expansion& e, const std::vector<std::string>& explicit_pins) {
    if (e.sort == 8 || e.sort < 0 || e.sort > 8) return;
    const sort_row& sort = kSorts[e.sort];
    _staff* s = db_staff_record();
    if (!s) return;
    std::vector<long> records;
    db_staff_setkey(sort.key);
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, db_system_code, 4);
    for (int r = db_staff_find(); r > 0; r = db_staff_next()) {
        if (std::strncmp(s->res_id, db_system_code, 4) != 0) break;
        if ((sort.org && staff_text(&_staff::dsf_membership) != e.org) ||
            (sort.dept && staff_text(&_staff::dsf_text_194) != e.dept) ||
            (sort.klass && staff_text(&_staff::dsf_class) != e.klass) ||
            (sort.group && staff_text(&_staff::dsf_text_732) != e.group))
            continue;
        records.push_back(db_staff_getcur());
    }
    db_staff_setkey(0);
    for (long record : records) {
        if (db_staff_setcur(int(record)) <= 0) {
            log_printf(3, 0, "", "banner_send_to_all_recipients include staff setcur error %d %d %ld",
                       db_staff_seterror(), 0, record);
            continue;
        }
        const std::string pin = staff_text(&_staff::dsf_pin);
        bool is_explicit = false;
        for (const std::string& p : explicit_pins) is_explicit |= p == pin;
        if (is_explicit) {
            log_printf(3, 0, "", "SKIP LST logical as in additional to LST PIN=%s",
                       person_line(e).c_str());
            continue;
        }
        if ((e.sort == 0 || e.sort == 1) && staff_is_list_user()) {
            log_printf(3, 0, "",
                       "SKIP LST or QRV with list being ALL last or ALL first names PIN=%s (all "
                       "users already included so skip lists).",
                       pin.c_str());
            continue;
        }
        if (accept_person(e)) take_person(e, record);
    }
}

// A "#sender_..." bound of the definition takes the launcher's value.
void sender_bounds(Expansion& e) {
    const bool wants = e.group == "#sender_group" || e.dept == "#sender_dept" || e.org == "#sender_org";
    if (!wants || db_staff_find_pin(bann_field_text(&_bann::dbn_launched_by).c_str()) <= 0) return;
    if (e.group == "#sender_group") e.group = staff_text(&_staff::dsf_text_732);
    if (e.dept == "#sender_dept") e.dept = staff_text(&_staff::dsf_text_194);
    if (e.org == "#sender_org") e.org = staff_text(&_staff::dsf_membership);
}

void clear_options() {
    state.check_duplicates = state.clear_label = state.desktop_delivery = 'N';
    state.list_name[0] = 0;
}

}  // namespace

RecipientState& recipient_state() {
    return state;
}
const char* recipient_selection() {
    return selection;
}

int page_spawn_new_message(const char* name) {
    BannerPrepareInstanceRecord(0, nullptr);
    _bann* b = db_bann_record();
    if (!b) return 0;
    b->dbn_num_1344 = 1;
    if (db_bann_add() <= 0) {
        log_printf(3, 0, "", "---> ERROR page_spawn_new_message() %d IN BANN_ADD FOR %s.",
                   db_engine_error, name ? name : "");
        return 0;
    }
    return 1;
}

int user_list_files(int operation, long record, const char* text, const char* list_name,
                    const char* second_text) {
    const std::string company = TimeShareGetName();
    const std::string folder = std::string(kUserLists) + TimeShareGetNameSlash();
    const std::string t = field_text(skip_blanks(text).c_str(), 200);
    const std::string list = field_text(skip_blanks(list_name).c_str(), 31);
    const std::string second = field_text(skip_blanks(second_text).c_str(), 200);
    const std::string launch = folder + "launch_list_" + std::to_string(record) + "." + t + ".txt";
    switch (operation) {
    case 1: {
        selection[0] = 0;
        if (!parts_ok("user_list_files", {company, t})) return 0;
        const std::string read = read_file(launch, SELECTION_BUFFER_SIZE);
        string_copy_max(selection, read.c_str(), sizeof selection);
        return 0;
    }
    case 3: {
        const std::string pin = bann_field_text(&_bann::dbn_launched_by);
        if (!parts_ok("user_list_files", {company, t, pin, list})) return 0;
        const std::string moved = folder + pin + "." + list + "." + t + ".txt";
        if (!rename_file(launch, moved)) return 0;
        const std::string index = folder + "select_list." + pin + "." + list + ".txt";
        write_file(index, moved + "\n" + read_file(index, SELECTION_BUFFER_SIZE));
        return 0;
    }
    case 8: {
        if (!selection[0]) return 0;
        char key[21];
        std::snprintf(key, sizeof key, "%s\n", staff_text(&_staff::dsf_pin).c_str());
        return std::strstr(selection, key) ? 0 : 1;
    }
    case 22: {
        if (!parts_ok("user_list_files", {company, t, second})) return 0;
        rename_file(folder + "launch_list_" + std::to_string(record) + "." + second + ".txt", launch);
        return 0;
    }
    default:
        return 0;
    }
}

long vocera_message_ids(int operation, char* output, int output_size, const char* text,
                        long message_id, char* second_output, int second_size) {
    const std::string company = TimeShareGetDotName();
    if (!parts_ok("vocera_message_ids", {company})) return 0;
    const std::string base = std::string(kRecordFolder);
    const auto recno_file = [&](long record) {
        return base + "vocera_recno_message_id" + company + "." + std::to_string(record) + ".txt";
    };
    const auto read_recno = [&](long record) {
        const std::string path = recno_file(record);
        char buffer[64] = {};
        if (SystemReadFile(buffer, sizeof buffer, path.c_str()) < 0) return 0;
        if (second_output) string_copy_max(second_output, buffer, second_size);
        return 1;
    };
    switch (operation) {
    case 6: {
        const std::string counter_path = base + "vocera_message_id" + company + ".txt";
        std::string counter = field_text(read_file(counter_path, 20).c_str(), 20);
        if (counter.empty()) counter = "50000";
        write_file(base + "vocera_return_message_id" + company + "." + counter + ".txt",
                   text ? text : "");
        write_file(recno_file(std::atol(skip_blanks(text).c_str())), counter);
        if (output) string_copy_max(output, counter.c_str(), output_size);
        write_file(counter_path, std::to_string(std::atol(counter.c_str()) + 1));
        return 0;
    }
    case 11:
        return read_recno(std::atol(skip_blanks(text).c_str()));
    case 8: {
        const std::string contents = read_file(
            base + "vocera_return_message_id" + company + "." + std::to_string(message_id) + ".txt", 100);
        if (second_output) read_recno(std::atol(skip_blanks(text).c_str()));
        return std::atol(contents.substr(0, contents.find(' ')).c_str());
    }
    default:
        return 0;
    }
}

const char* csv_next_field(const char* text, char* output, int size) {
    int n = 0;
    while (*text && *text != ',') {
        if (n < size - 1) output[n++] = *text;
        ++text;
    }
    if (size > 0) output[n] = 0;
    return *text == ',' ? text + 1 : text;
}

namespace {
struct encoder_status {
    char version[20], queue[20], signal[20], mode[20];
};
encoder_status parse_status(const char* reply) {
    encoder_status s{};
    const char* at = reply && std::strlen(reply) >= 2 ? reply + 2 : "";
    at = csv_next_field(at, s.version, sizeof s.version);
    at = csv_next_field(at, s.queue, sizeof s.queue);
    at = csv_next_field(at, s.signal, sizeof s.signal);
    csv_next_field(at, s.mode, sizeof s.mode);
    if (diagnostic_label_enabled("page_queue"))
        log_printf(3, 0, "", "Version=%s Queue=%s Carrier Signal=%s Carrier Detect Mode=%s",
                   s.version, s.queue, s.signal, s.mode);
    return s;
}
}  // namespace

int pocsag_status_mode(void*, const char* reply) {
    return std::atoi(parse_status(reply).mode);
}
int pocsag_status_queue(void*, const char* reply) {
    return std::atoi(parse_status(reply).queue);
}

int recipient_record_seen(long staff_record, int mode) {
    if (mode == 8) {
        for (long r : state.table)
            if (r == staff_record) return 1;
        return 0;
    }
    if (mode != 0 || state.table[RECIPIENT_TABLE_SIZE - 1] != 0) return 0;
    for (long& r : state.table) {
        if (r == staff_record) return 0;
        if (r == 0) {
            r = staff_record;
            return 0;
        }
    }
    return 0;
}

void banner_send_to_all_recipients(int mode, const char* original_pin, const char* recipient_pin,
                                   int skip, int tracking, int delivery_flag, int option_source) {
    (void)original_pin;
    if (mode == 0) {
        std::memset(state.table, 0, sizeof state.table);
        state.count = 0;
        return;
    }
    staff_set_current_pin_index(1);
    struct reset_index {
        ~reset_index() { staff_set_current_pin_index(0); }
    } reset;
    if (skip || banner_restart_redisplay_active()) return;
    const int message_record = db_bann_getcur();
    const std::string recipient = field_text(recipient_pin, 11);
    const bool known = db_staff_find_pin(recipient.c_str()) > 0;
    if (!known || !staff_is_list_user()) {
        if (mode >= 2 && mode <= 6) {
            const bool sender =
                recipient == "SENDER" &&
                db_staff_find_pin(bann_field_text(&_bann::dbn_launched_by).c_str()) > 0;
            if (known || sender) {
                clear_options();
                BannerCheckVoiceMessageToPhone(delivery_flag);
                db_bann_setcur(message_record);
            }
        } else if (mode == 1 && db_staff_find_pin(bann_field_text(&_bann::dbn_pin).c_str()) > 0) {
            BannerCheckVoiceMessageToPhone(delivery_flag);
        }
        return;
    }
    Expansion e;
    e.list_pin = staff_text(&_staff::dsf_pin);
    e.list = staff_text(&_staff::dsf_class_list);
    e.tracking = tracking;
    e.delivery_flag = delivery_flag;
    const std::string type = staff_text(&_staff::dsf_class);
    banner_last_used(e.list_pin.c_str(), "", banner_current_dtsec_text());
    e.excluded = excluded_pins(e.list);
    user_list_files(1, message_record, bann_field_text(&_bann::dbn_launch_dtsec).c_str(), "", "");
    state.count = 0;
    _dist* d = db_dist_record();
    bool found = false;
    if (d) {
        db_dist_setkey(5);
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, db_system_code, 4);
        string_copy_pad(d->dds_kind, "DI", sizeof d->dds_kind);
        string_copy_pad(d->dds_list, e.list.c_str(), sizeof d->dds_list);
        const std::string want(d->dds_list, 31);
        found = db_dist_find() > 0 && std::strncmp(d->dds_kind, "DI", 2) == 0 &&
                std::string(d->dds_list, 31) == want;
    }
    if (!found) {
        log_printf(3, 0, "",
                   "banner_send_to_all_recipients() pin='%s' type='%s' distribution='%s' error "
                   "list name not found.",
                   e.list_pin.c_str(), type.c_str(), e.list.c_str());
        clear_options();
    } else {
        const _dist def = *d;
        e.sort = def.dds_sort_kind;
        e.klass = field_text(def.dds_class);
        e.group = field_text(def.dds_group);
        e.dept = field_text(def.dds_text_274);
        e.org = field_text(def.dds_text_376);
        std::string note;
        if (option_source < 0) {
            state.check_duplicates = yes_no(def.dds_duplicates);
            state.clear_label = yes_no(def.dds_clear_label);
            state.desktop_delivery = yes_no(def.dds_desktop);
            string_copy_max(state.list_name, e.list.c_str(), sizeof state.list_name);
        } else {
            note = ". Using values from original list '" + std::string(state.list_name) + "'. ";
        }
        char sort_name[32];
        if (e.sort > 8) std::snprintf(sort_name, sizeof sort_name, "(unknown sort=%d)", e.sort);
        else string_copy_max(sort_name, kSorts[e.sort].name, sizeof sort_name);
        log_printf(3, 0, "",
                   "banner_send_to_all_recipients() pin='%s' type='%s' distribution='%s' sort=%s "
                   "org=%s dept=%s group=%s class=%s.",
                   e.list_pin.c_str(), type.c_str(), e.list.c_str(), sort_name, e.org.c_str(),
                   e.dept.c_str(), e.group.c_str(), e.klass.c_str());
        log_printf(3, 0, "",
                   "banner_send_to_all_recipients() %sForwarding=%c (Y may slow list processing), "
                   "Vantrel Delivery=%c, Message Clear Label=%c, Check Duplicate Users=%c (Y may "
                   "slow list processing)",
                   note.c_str(), yes_no(bann_field(&_bann::dbn_supervisor)), state.desktop_delivery,
                   state.clear_label, state.check_duplicates);
        sender_bounds(e);
        const std::vector<std::string> pins = explicit_entries(e, true);
        logical_people(e, pins);
    }
    if (state.count == 0)
        log_printf(3, 0, "", "banner_send_to_all_recipients list empty for %s.",
                   bann_field_text(&_bann::dbn_pin).c_str());
    db_bann_setcur(message_record);
    user_list_files(3, message_record, bann_field_text(&_bann::dbn_launch_dtsec).c_str(),
                    e.list.c_str(), "");
    if (mode < 2 || mode > 6) {
        if (_bann* b = db_bann_record()) {
            b->dbn_list_record = type == "LST" ? message_record : 0;
            db_bann_write();
        }
    }
}

namespace {

// Sets a line of the three five-line texts that a page empties, counted
// from 1 over the message text, then its colour letters, then its font
// letters (line 6 is the colour letters' first line).
void set_line(int line, const char* text) {
    const auto area = BannText((line - 1) / BANN_TEXT_LINES);
    if (char* at = bann_text_line(db_bann_record(), area, (line - 1) % BANN_TEXT_LINES))
        string_copy_max(at, text, BANN_LINE_SIZE);
}

// The current message's five text lines joined, each without its end byte.
void join_message_lines(char* output, int size) {
    output[0] = 0;
    const _bann* b = db_bann_record();
    if (!b || size <= 0) return;
    const char* lines[] = {b->dbn_text, b->dbn_text + 70, b->dbn_text + 140, b->dbn_text_more,
                           b->dbn_text_more + 70};
    for (const char* line : lines) {
        char one[70] = {};
        std::memcpy(one, line, 69);
        string_append_max(output, one, size);
    }
}

// The message the current command-list row names exists.
bool command_list_message_exists() {
    const _start* s = db_start_record();
    if (!s) return false;
    const std::string directory = field_text(s->dst_column_a, sizeof s->dst_column_a),
                      kind = field_text(s->dst_message_kind, sizeof s->dst_message_kind),
                      name = field_text(s->dst_column_b, sizeof s->dst_column_b);
    return BannerFindMessage(directory.c_str(), kind.c_str(), name.c_str()) > 0;
}

}  // namespace

int format_page_message(long stream, const char* caller_id, const char* letter,
                        const char* pager_type, char* output, int output_size) {
    if (!output || output_size <= 0) return 0;
    output[0] = 0;
    const char l = letter ? letter[0] : 0;
    _bann* b = db_bann_record();
    const bool go_on = b && (l == 'Y' || ((l == 'C' || l == 'D' || l == 'N') && command_list_message_exists()));
    if (go_on) {
        const std::string pin = bann_field_text(&_bann::dbn_pin);
        const bool full = std::strncmp(b->dbn_text, "#fullms", 7) == 0;
        if (l == 'Y' || full) {
            // Kind codes compare whole: blank-padded to 10 characters.
            char type[11];
            string_copy_pad(type, pager_type ? pager_type : "", sizeof type);
            if (HardwareIsPager(type) || HardwareIsNumericPager(type)) {
                set_line(1, HardwareIsPager(type) ? "" : "#msgcode");
                for (int line : {2, 3, 13, 14}) set_line(line, "");
            } else if (HardwareIsTextPager(type) || field_text(type, 10) == "TWITTER") {
                if (full) BannerCopyMessageLines(stream);
            } else {
                log_printf(3, 0, "", "format_page_message pager type %s not supported",
                           field_text(type, 10).c_str());
                return 0;
            }
        }
        VariableArraysClear();
        StreamReadLaunchVariables(stream, nullptr, nullptr, 0, nullptr);
        launch_hook_variables_read();
        if (!pin.empty()) launch_decode_set("#pin", "", pin.c_str(), "");
        launch_decode_set("#callerid", "", caller_id ? caller_id : "", "");
        launch_decode_set("#destin", "", bann_field_text(&_bann::dbn_sign_group).c_str(), "");
        VariableResolveSender(b->dbn_pin);
        // The page's own lines (just emptied or set above) are the text
        // stored: rebuilding from the shared parts of an earlier store would
        // bring back the lines the pager type asked to drop.
        char formatted[SIGN_TEXT_SIZE] = {};
        join_message_lines(formatted, sizeof formatted);
        BannerStoreMessageText(formatted, nullptr, nullptr, nullptr);
        string_copy_max(output, formatted, output_size);
        string_trim_blanks(output);
        VariableCutAtAnswerReference(output);
        banner_decode_message_macros(output, output_size);
    }
    if (_wtc* w = db_wtc_record()) {
        const char* value = VariableArrayValue(launch_variables(), "#pin");
        string_copy_pad(w->dwc_guon_table, value ? value : "", sizeof w->dwc_guon_table);
    }
    return output[0] ? 1 : 0;
}
