// Command-list maintenance (see command_list_maintenance.h). Every search
// fills the key fields into the record buffer and finds the first line at or
// after them; every loop compares the key fields of the line found itself and
// stops at the first that differs.
#include "commands/command_lists/command_list_maintenance.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "commands/command_lists/command_list_operations.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "foundation/strings.h"

namespace {

struct padded {
    char text[31];
    explicit padded(const char* s) { string_copy_pad(text, s ? s : "", sizeof text); }
};

bool same(const char (&field)[31], const padded& p) {
    return std::strncmp(field, p.text, 31) == 0;
}

bool own(const _stst& s) {
    return std::strncmp(s.res_id, db_system_code, sizeof s.res_id) == 0;
}

// The buffer cleared to the system code, directory and name.
_stst* key_of(const padded& dir, const padded& msg) {
    _stst* s = db_start_record();
    if (!s) return nullptr;
    std::memset(s, 0, sizeof *s);
    string_copy_max(s->res_id, db_system_code, sizeof s->res_id);
    std::memcpy(s->dst_directory, dir.text, 31);
    std::memcpy(s->dst_message, msg.text, 31);
    return s;
}

// Steps from the line with the step routine while the lines stay in the
// directory and message; writes the first other name of the directory.
void step_message(long line, const char* directory, const char* message, char* name_out,
                  int (*step)()) {
    _stst* s = db_start_record();
    if (!s || db_start_setcur(int(line)) <= 0) return;
    const padded dir(directory), msg(message);
    while (step() > 0) {
        if (!own(*s) || !same(s->dst_directory, dir)) {
            // Another directory: back to the given line, its own name.
            db_start_setcur(int(line));
            if (name_out) string_copy_max(name_out, s->dst_message, 31);
            return;
        }
        if (!same(s->dst_message, msg)) {
            if (name_out) string_copy_max(name_out, s->dst_message, 31);
            return;
        }
    }
    // No further line: nothing is written while the buffer holds a line of
    // the directory; a buffer left elsewhere gives the line's own name.
    if (!own(*s) || !same(s->dst_directory, dir)) {
        db_start_setcur(int(line));
        if (name_out) string_copy_max(name_out, s->dst_message, 31);
    }
}

}  // namespace

int command_list_message_has_lines(const char* directory, const char* message) {
    const padded dir(directory), msg(message);
    if (!key_of(dir, msg)) return 0;
    db_start_setkey(1);
    const _stst& s = *db_start_record();
    return db_start_find() > 0 && own(s) && same(s.dst_directory, dir) && same(s.dst_message, msg)
               ? 1
               : 0;
}

int command_list_line_exists(const char* directory, const char* message, const char* base,
                             const char* trigger, const char* column_a, const char* column_b) {
    db_start_setkey(1);
    const int row = command_list_find_row(base, trigger);
    if (row < 0) return 0;
    const padded dir(directory), msg(message);
    _stst* s = key_of(dir, msg);
    if (!s) return 0;
    const char* code = command_list_operations()[row].code;
    string_copy_pad(s->dst_operation, code, sizeof s->dst_operation);
    string_copy_pad(s->dst_message_kind, "", sizeof s->dst_message_kind);
    if (column_a) string_copy_pad(s->dst_column_a, column_a, sizeof s->dst_column_a);
    if (column_b) string_copy_pad(s->dst_column_b, column_b, sizeof s->dst_column_b);
    const padded a(column_a), b(column_b);
    char op[8];
    string_copy_pad(op, code, sizeof op);
    if (db_start_find() <= 0) return 0;
    return own(*s) && same(s->dst_message, msg) && same(s->dst_directory, dir) &&
                   std::strncmp(s->dst_operation, op, 8) == 0 &&
                   (!column_a || same(s->dst_column_a, a)) &&
                   (!column_b || same(s->dst_column_b, b))
               ? 1
               : 0;
}

int command_list_delete_message(const char* directory, const char* message) {
    const padded dir(directory), msg(message);
    for (;;) {
        _stst* s = key_of(dir, msg);
        if (!s || db_start_find() <= 0) break;
        if (!own(*s) || !same(s->dst_directory, dir) || !same(s->dst_message, msg)) break;
        if (db_start_delete() < 0) break;
    }
    return 0;
}

int command_list_move_message(const char* old_directory, const char* old_message,
                              const char* new_directory, const char* new_message) {
    const padded od(old_directory), om(old_message), nd(new_directory), nm(new_message);
    db_start_setkey(1);
    int moved = 0, last = 0;
    for (;;) {
        _stst* s = key_of(od, om);
        if (!s || db_start_find() <= 0) break;
        const int here = db_start_getcur();
        if (here == last || !own(*s) || !same(s->dst_directory, od) || !same(s->dst_message, om))
            break;
        std::memcpy(s->dst_message, nm.text, 31);
        std::memcpy(s->dst_directory, nd.text, 31);
        if (same(s->dst_column_a, od) && same(s->dst_column_b, om)) {
            std::memcpy(s->dst_column_a, nd.text, 31);
            std::memcpy(s->dst_column_b, nm.text, 31);
        }
        if (db_start_write() < 0) break;
        last = here;
        ++moved;
    }
    return moved;
}

int command_list_rename_references(const char* old_directory, const char* old_message,
                                   const char* new_directory, const char* new_message) {
    db_start_setkey(2);
    const padded od(old_directory), nd(new_directory), om(old_message), nm(new_message);
    if (same(od.text, nd) &&
        (!old_message || !new_message || std::strncmp(om.text, nm.text, 31) == 0))
        return 0;
    int last = 0;
    for (;;) {
        _stst* s = db_start_record();
        if (!s) return 0;
        std::memset(s, 0, sizeof *s);
        string_copy_max(s->res_id, db_system_code, sizeof s->res_id);
        std::memcpy(s->dst_column_a, od.text, 31);
        if (old_message) std::memcpy(s->dst_column_b, om.text, 31);
        const int found = db_start_find();
        if (found <= 0) return found;
        // A rewritten line that still sorts first (equal names) ends the walk.
        if (db_start_getcur() == last) return 0;
        if (!own(*s)) return 0;
        if (old_message && !same(s->dst_column_b, om)) return 0;
        if (!same(s->dst_column_a, od)) return 0;
        std::memcpy(s->dst_column_a, nd.text, 31);
        if (new_message) std::memcpy(s->dst_column_b, nm.text, 31);
        last = db_start_getcur();
        if (db_start_write() < 0) return -1;
    }
}

void command_list_prev_message(long line, const char* directory, const char* message,
                               char* name_out) {
    step_message(line, directory, message, name_out, db_start_prev);
}

void command_list_next_message(long line, const char* directory, const char* message,
                               char* name_out) {
    step_message(line, directory, message, name_out, db_start_next);
}

void command_list_print_tree(const char* directory) {
    _bann* b = db_bann_record();
    if (!b || !db_start_record()) return;
    char dir[31];
    string_copy_pad_upper(dir, directory ? directory : "", sizeof dir);
    std::printf("Command List tree for directory %s\n", dir);
    db_bann_setkey(3);
    db_start_setkey(1);
    std::memset(b, 0, sizeof *b);
    string_copy_max(b->res_id, db_system_code, sizeof b->res_id);
    b->dbn_role = 'T';
    std::memcpy(b->dbn_directory, dir, sizeof dir);
    for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
        if (std::strncmp(b->res_id, db_system_code, 4) != 0 || b->dbn_role != 'T' ||
            std::strncmp(b->dbn_directory, dir, 31) != 0)
            break;
        const int message_record = db_bann_getcur();
        char name[32] = "";
        string_copy_max(name, b->dbn_name, sizeof b->dbn_name);
        std::printf("%s\n", name);
        const padded pd(dir), pm(name);
        _stst* s = key_of(pd, pm);
        for (int f = db_start_find();
             f > 0 && own(*s) && same(s->dst_directory, pd) && same(s->dst_message, pm);
             f = db_start_next()) {
            const command_list_operation& o =
                command_list_operations()[command_list_code_row(s->dst_operation)];
            char a[32] = "", bcol[32] = "";
            string_copy_max(a, s->dst_column_a, sizeof s->dst_column_a);
            string_copy_max(bcol, s->dst_column_b, sizeof s->dst_column_b);
            std::printf("        %s %s %s %s \n", o.base, o.trigger, a, bcol);
        }
        // Back to the definition, for the walk's next step.
        db_bann_setcur(message_record);
    }
    std::fflush(stdout);
}
