// Distribution member files (see distribution_file.h).
//
// Two passes write the lines. The logical pass walks the staff table in the
// order of the sort kind's key from the first user of the header's criteria
// and stops at the first user outside them; the explicit pass walks the
// list's person entries. A user with an including entry is written by the
// explicit pass only. The staff walk runs in batch mode: a member file says
// who receives a message, which the rights of whoever is logged in must not
// narrow.
#include "messages/distribution_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/distribution.h"
#include "messages/table_scopes.h"
#include "messages/variable_definitions.h"
#include "platform/paths.h"

using messages_detail::current_pin_index_scope;
using messages_detail::dist_key_scope;
using messages_detail::staff_batch_scope;
using messages_detail::staff_key_scope;

namespace {

constexpr int kKeyKindListRest = 5;
constexpr int kPathSize = 200;

using criteria = distribution_criteria;

template <size_t N>
bool set(const char (&field)[N]) {
    return string_has_text(field, int(N));
}

template <size_t N>
bool equal(const char (&a)[N], const char (&b)[N]) {
    return std::strncmp(a, b, N) == 0;
}

bool reserved(const char* field, const char* name, int width) {
    return string_compare_n_trimmed(field, name, width) == 0;
}

// The member file's path, or "" when the stored name cannot name a file.
std::string member_path(const char (&list)[31]) {
    char name[31];
    std::memcpy(name, list, sizeof name);
    name[30] = 0;
    if (strnlen(list, 30) < 30 || !platform::safe_file_name(name)) {
        log_printf(3, 1, "", "distribution_build_file_list() no member file for list '%s'", name);
        return "";
    }
    char path[kPathSize];
    std::snprintf(path, sizeof path, "/home/tollgar/record/Users/distr%s.%s.txt",
                  TimeShareGetDotName(), name);
    return path;
}

void log_skip(const char* what, const char* pin, const criteria& c) {
    log_printf(3, 5, "", "SKIP LST %s PIN=%s GRP=%s DEPT=%s CLASS=%s ORG=%s", what, pin, c.group,
               c.dept, c.klass, c.org);
}

bool deactivated(const _staff& s) {
    return DistributionUserDeactivated(s);
}

// The lines of one rebuild, kept until they are written at once.
struct member_lines {
    std::string text;
    int count = 0;
    bool unread = false;  // a read of the list failed: its members are not known whole
    void add(const char* pin_field) {
        char pin[11];
        string_copy_max(pin, pin_field, sizeof pin);
        text += pin;
        text += '\n';
        ++count;
    }
};

criteria read_header(_dist& d, const char (&list)[31], const char* sender_pin) {
    criteria c;
    tables::put_raw(d.res_id, db_system_code);
    tables::put_raw(d.dds_kind, DIST_HEADER);
    std::memcpy(d.dds_list, list, sizeof list);
    tables::empty(d.dds_person_pin);
    tables::empty(d.dds_last_name);
    tables::empty(d.dds_first_name);
    const int header = db_dist_find();
    c.unread = header < 0;
    if (header <= 0 || std::strncmp(d.res_id, db_system_code, 4) != 0 ||
        !tables::same_as(d.dds_kind, DIST_HEADER) || !tables::same(d.dds_list, list))
        return c;
    c.sort_kind = d.dds_sort_kind;
    std::memcpy(c.org, d.dds_text_376, sizeof c.org);
    std::memcpy(c.dept, d.dds_text_274, sizeof c.dept);
    std::memcpy(c.klass, d.dds_class, sizeof c.klass);
    std::memcpy(c.group, d.dds_group, sizeof c.group);
    namespace v = system_message_variables;
    const bool sender_group = reserved(c.group, v::sender_group, 31);
    const bool sender_dept = reserved(c.dept, v::sender_dept, 16);
    const bool sender_org = reserved(c.org, v::sender_org, 31);
    if (!sender_group && !sender_dept && !sender_org) return c;
    if (!sender_pin) return c;
    char sender[11];
    string_copy_max(sender, sender_pin, sizeof sender);
    bool found;
    {
        current_pin_index_scope pin_index;
        found = db_staff_find_pin(sender) != 0;
    }
    if (!found) return c;
    const _staff& s = *db_staff_record();
    if (sender_group) std::memcpy(c.group, s.dsf_text_732, sizeof c.group);
    if (sender_dept) std::memcpy(c.dept, s.dsf_text_194, sizeof c.dept);
    if (sender_org) std::memcpy(c.org, s.dsf_membership, sizeof c.org);
    return c;
}

// True while the user belongs to the run of users the sort kind selects.
bool in_run(const _staff& s, const criteria& c) {
    const int k = c.sort_kind;
    if (k == 5 && !(set(c.group) && equal(c.group, s.dsf_text_732))) return false;
    if ((k == 2 || k == 7) && !(set(c.dept) && equal(c.dept, s.dsf_text_194))) return false;
    if ((k == 4 || k == 7) && !(set(c.klass) && equal(c.klass, s.dsf_class))) return false;
    if (k >= 2 && !(set(c.org) && equal(c.org, s.dsf_membership))) return false;
    return true;
}

void logical_pass(const criteria& c, const char (&list)[31], member_lines& lines) {
    if (c.unread) lines.unread = true;
    const bool walked = DistributionWalkLogicalUsers(c, [&](const _staff& s) {
        char pin[11];
        string_copy_max(pin, s.dsf_pin, sizeof pin);
        if (deactivated(s)) {
            log_skip("deactivated user in a LST", pin, c);
            return;
        }
        const int state = DistributionPersonState(pin, list);
        if (state < 0) {
            log_printf(3, 1, "", "distribution_build_file_list() entry of pin %s not read.", pin);
            lines.unread = true;
        } else if (state == 0)
            lines.add(s.dsf_pin);
        else if (state == DIST_STATE_INCLUDED)
            log_skip("logical as in additional to LST", pin, c);
    });
    if (!walked) {
        log_printf(3, 1, "", "distribution_build_file_list() users of the list not read.");
        lines.unread = true;
    }
}

void explicit_pass(_dist& d, const char (&list)[31], const criteria& c, member_lines& lines) {
    tables::put_raw(d.res_id, db_system_code);
    tables::put_raw(d.dds_kind, DIST_PERSON);
    std::memcpy(d.dds_list, list, sizeof list);
    tables::empty(d.dds_person_pin);
    tables::empty(d.dds_last_name);
    tables::empty(d.dds_first_name);
    int r = db_dist_find();
    for (; r > 0; r = db_dist_next()) {
        if (std::strncmp(d.res_id, db_system_code, 4) != 0 ||
            !tables::same_as(d.dds_kind, DIST_PERSON) || !tables::same(d.dds_list, list))
            break;
        current_pin_index_scope pin_index;
        if (d.dds_state == DIST_STATE_EXCLUDED) continue;
        char pin[11];
        string_copy_max(pin, d.dds_person_pin, sizeof pin);
        if (!db_staff_find_pin(pin)) {
            if (db_staff_lookup_failed()) {
                log_printf(3, 1, "", "distribution_build_file_list() pin %s not read.", pin);
                lines.unread = true;
            } else {
                log_printf(3, 1, "", "distribution_build_file_list() pin %s not found.", pin);
            }
            continue;
        }
        if (deactivated(*db_staff_record())) {
            log_skip("deactivated user in a LST", pin, c);
            continue;
        }
        lines.add(db_staff_record()->dsf_pin);
    }
    if (r < 0) {
        log_printf(3, 1, "", "distribution_build_file_list() entries of the list not read.");
        lines.unread = true;
    }
}

// Writes all of the text to the descriptor; false when a write fails.
bool write_all(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Puts the lines in place: a temporary file in the same folder renamed over
// the member file, or no file at all for an empty list. The temporary file's
// name is its own (mkstemp), so two builders of one list never write into
// each other's file; the last rename wins with a whole list. False when the
// list's file could not be put in place (there is then no file at all).
bool install(const std::string& path, const member_lines& lines) {
    const std::string target = platform::rooted(path);
    if (lines.count == 0) {
        ::unlink(target.c_str());
        return true;
    }
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    bool ok = fd >= 0;
    if (ok) {
        // Readable as the member file always was (mkstemp makes it private).
        ok = ::fchmod(fd, 0644) == 0 && write_all(fd, lines.text);
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        // The old list no longer holds: no file is better than a stale one.
        log_printf(3, 1, "", "distribution_build_file_list() cannot write %s", path.c_str());
        ::unlink(temp.c_str());
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool DistributionUserDeactivated(const _staff& s) {
    const _syspa* p = db_syspa_record();
    return s.dsf_opt_1063 != 0 && !(p && flag_is_yes(p->deactivated_stay_in_lists));
}

distribution_criteria DistributionReadCriteria(const char (&list)[31], const char* sender_pin) {
    _dist* d = db_dist_record();
    if (!d || !db_dist_lookup_possible()) return {};
    dist_key_scope key(kKeyKindListRest);
    return read_header(*d, list, sender_pin);
}

bool DistributionWalkLogicalUsers(const distribution_criteria& c,
                                  const std::function<void(const _staff&)>& visit) {
    _staff* s = db_staff_record();
    if (!s || c.sort_kind < 0 || c.sort_kind > 7 || !db_staff_lookup_possible()) return true;
    staff_batch_scope batch;
    staff_key_scope key(distribution_sort_kinds[c.sort_kind].staff_key);
    tables::put_raw(s->res_id, db_system_code);
    tables::empty(s->dsf_last_name);
    tables::empty(s->dsf_first_name);
    std::memcpy(s->dsf_text_732, c.group, sizeof c.group);
    std::memcpy(s->dsf_class, c.klass, sizeof c.klass);
    std::memcpy(s->dsf_text_194, c.dept, sizeof c.dept);
    std::memcpy(s->dsf_membership, c.org, sizeof c.org);
    int r = db_staff_find();
    for (; r > 0; r = db_staff_next()) {
        if (std::strncmp(s->res_id, db_system_code, 4) != 0 || !in_run(*s, c)) break;
        visit(*s);
        // A visit that looked up other users moved the table: the walk goes
        // on from the user it visited, under its own key.
        if (db_staff_getcur() != r) {
            db_staff_setkey(distribution_sort_kinds[c.sort_kind].staff_key);
            if (db_staff_setcur(r) != r) return false;
        }
    }
    return r >= 0;
}

long distribution_build_file_list(char* path, int size) {
    _dist* d = db_dist_record();
    if (!d) return -1;
    char list[31];
    std::memcpy(list, d->dds_list, sizeof list);
    list[30] = 0;
    const std::string file = member_path(list);
    if (path) {
        if (size > 0) string_copy_max(path, file.c_str(), size);
        return file.empty() ? -1 : SystemFileSize(file.c_str(), "");
    }
    if (file.empty()) return -1;
    if (!db_dist_lookup_possible()) return 0;
    member_lines lines;
    {
        dist_key_scope key(kKeyKindListRest);
        staff_batch_scope batch;
        const int staff_record = db_staff_getcur();
        const _bann* m = db_bann_record();
        const criteria c = read_header(*d, list, m ? m->dbn_launched_by : nullptr);
        logical_pass(c, list, lines);
        explicit_pass(*d, list, c, lines);
        if (staff_record > 0) db_staff_setcur(staff_record);
    }
    if (lines.unread) {
        // A list one of whose exclusions may be missing is no list to page:
        // no file, as for one that could not be written.
        ::unlink(platform::rooted(file).c_str());
        return -1;
    }
    const bool installed = install(file, lines);
    if (lines.count == 0)
        log_printf(3, 1, "", "distribution_build_file_list() list empty for %s.", list);
    return installed ? 0 : -1;
}
