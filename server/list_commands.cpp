// The operator's list command (see list_commands.h).
//
// The list table is opened as the table modules open it: by its
// configuration key, which the SQLite engine maps to its table in the
// store's file. The command points the configuration at a one-line file of
// its own beside the database (removed again before it returns) instead of
// asking the operator for a configuration file. Every argument is checked before the
// store is opened; a list that exists already is refused, never doubled. A
// sign group added while an engine runs is announced to it ("la"), which
// looks its sign groups up again.
#include "server/list_commands.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/isam/sqlite_engine.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff_vocabulary.h"
#include "foundation/config.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "platform/paths.h"
#include "server/cli_support.h"
#include "server/operator_text.h"
#include "server/store.h"

namespace {

struct kind_row {
    int kind;
    const char* name;
    bool upper;  // stored (and found) in upper case
};
constexpr kind_row kKinds[] = {
    {1, "sign group", false},
    {2, "message directory", true},
    {4, "department", false},
    {5, "organisation", false},
    {6, "message-variable definition", false},
    {11, "room (the name is the room number, with --owner)", false},
    {12, "site", false},
    {13, "dialling rule", false},
    {14, "group", false},
    {18, "audio group", false},
    {19, "owner-qualified list (with --owner)", false},
    {20, "archive directory", true},
    {21, "plain named list", false},
    {22, "value-list entry of a message variable", false},
    {23, "multi-audio sign list", false},
    {24, "floor-plan group", false},
    {25, "telephone extension", true},
    {32, "user list", false},
    {33, "building group", false},
};

const kind_row* kind_of(long kind) {
    for (const kind_row& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

std::string list_help() {
    std::string h =
        "usage: tgserver list add --db FILE --kind N --name NAME [--owner ORG] [--class CODE]\n"
        "                         [--var-kind KIND]\n"
        "Creates a list record.\n"
        "  --kind N         the list kind:\n";
    for (const kind_row& k : kKinds) {
        char line[120];
        std::snprintf(line, sizeof line, "                     %2d %s\n", k.kind, k.name);
        h += line;
    }
    h += "  --name NAME      1 to 30 characters (the significant width of the kind); directories,\n"
         "                   archive directories and extensions are kept in upper case; a\n"
         "                   variable's name begins with '#' (launch) or '?' (answer)\n"
         "  --owner ORG      the organisation that owns the list (at most 30 characters)\n"
         "  --class CODE     the least privileged user class that may use it (MGR, AMG, CL1 ...\n"
         "                   DIR), DIR by default\n"
         "  --var-kind KIND  the kind of a variable (kind 6) or value-list entry (kind 22), e.g.\n"
         "                   #text20, #digits, #date, #firstname (at most 19 characters)\n";
    return h;
}

// Whether a text holds only printable characters: no C0 or C1 control, no
// DEL, no byte that is no UTF-8 (operator_text.h).
bool printable(const std::string& text) {
    return operator_text_problem(text).empty();
}

// Opens the list table of the store's file; the one-line configuration that
// names it lies beside the database file and is removed at once (the open
// keeps its handle).
bool open_list_table(const std::string& db, std::string* error) {
    std::error_code ec;
    const std::string base = std::filesystem::absolute(db, ec).string();
    std::vector<char> path(base.begin(), base.end());
    for (char c : std::string(".list-cfg-XXXXXX")) path.push_back(c);
    path.push_back(0);
    const int fd = ec ? -1 : mkstemp(path.data());
    if (fd < 0) {
        *error = "cannot write a temporary file beside " + db;
        return false;
    }
    const char line[] = "LISTISAM LISTISAM\n";
    const bool written = write(fd, line, sizeof line - 1) == ssize_t(sizeof line - 1);
    close(fd);
    // The configuration reader moves a path under a fixed folder ("/tmp/...")
    // below the installation root; a database outside the root is named by
    // its path from the working folder instead.
    std::string named(path.data());
    if (platform::rooted(named) != named) named = std::filesystem::relative(named, ec).string();
    const std::string earlier = config_get_file();
    config_set_file(named.c_str());
    const int r = written ? db_list_init() : -1;
    config_set_file(earlier.c_str());
    unlink(path.data());
    if (r != 0) {
        *error = tables_failure_text(db, "cannot open the list table");
        return false;
    }
    return true;
}

// The name of the list of the kind (and, for the kinds kept per owner, of
// the owner) whose name is the given one but for its case; empty when there
// is none. The list buffer is left as it was.
std::string list_alike(int kind, const std::string& name, const std::string& owner) {
    _list* l = db_list_record();
    const _list saved = *l;
    const bool by_owner = kind == LIST_ROOM || kind == LIST_OWNED;
    std::string twin;
    for (int r = db_list_start_raw(); r > 0 && twin.empty(); r = db_list_next_raw()) {
        if (l->dls_kind != kind) continue;
        const std::string other = field_text(l->dls_name, sizeof l->dls_name);
        if (strcasecmp(other.c_str(), name.c_str()) == 0 &&
            (!by_owner ||
             strcasecmp(field_text(l->dls_owner, sizeof l->dls_owner).c_str(), owner.c_str()) == 0))
            twin = other;
    }
    *l = saved;
    return twin;
}

int cmd_list_add(const Args& a) {
    if (a.positional.size() != 1 || a.positional[0] != "add")
        return fail("list: expected 'list add --db FILE --kind N --name NAME'");
    const auto kind_it = a.options.find("kind");
    const auto name_it = a.options.find("name");
    if (kind_it == a.options.end() || name_it == a.options.end())
        return fail("list add: --kind and --name are required");
    long kind = 0;
    const kind_row* row = to_int(kind_it->second, 1, 255, &kind) ? kind_of(kind) : nullptr;
    if (!row) return fail("list add: unknown list kind '" + kind_it->second + "' (see --help)");

    std::string name = name_it->second;
    if (name.empty() || name.size() > 30)
        return fail("list add: the name must hold 1 to 30 printable characters");
    if (const std::string why = operator_name_problem(name); !why.empty())
        return fail("list add: the name must hold 1 to 30 printable characters: '" + name + "' " +
                    why);
    if (name[0] == ' ') return fail("list add: the name may not begin with a blank");
    // A longer name would be found by its first characters only.
    char cut[31];
    string_copy_max(cut, name.c_str(), sizeof cut);
    const int width = kind == 6 || kind == 22 ? 30 : ListNameLength(int(kind), cut) - 1;
    if (width > 0 && int(name.size()) > width)
        return fail("list add: a kind " + std::to_string(kind) + " name holds at most " +
                    std::to_string(width) + " characters");
    if (row->upper)
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (kind == 6 && name[0] != '#' && name[0] != '?')
        return fail("list add: a variable's name begins with '#' or '?'");

    std::string owner;
    if (auto it = a.options.find("owner"); it != a.options.end()) owner = it->second;
    if (owner.size() > 30 || !printable(owner))
        return fail("list add: the owner holds at most 30 printable characters");
    if (!owner.empty())
        if (const std::string why = operator_name_problem(owner); !why.empty())
            return fail("list add: bad owner '" + owner + "': the name " + why);

    int class_index = STAFF_CLASS_COUNT - 1;
    if (auto it = a.options.find("class"); it != a.options.end()) {
        class_index = it->second.size() <= 3 && !it->second.empty()
                          ? staff_class_index(it->second.c_str())
                          : -1;
        if (class_index < 0) return fail("list add: unknown user class '" + it->second + "'");
    }

    std::string var_kind;
    if (auto it = a.options.find("var-kind"); it != a.options.end()) {
        var_kind = it->second;
        if (kind != 6 && kind != 22) return fail("list add: --var-kind belongs to kinds 6 and 22");
        if (var_kind.empty() || var_kind.size() > 19 || !printable(var_kind) ||
            (var_kind[0] != '#' && var_kind[0] != '?'))
            return fail(
                "list add: the variable kind holds 1 to 19 characters and begins with "
                "'#' or '?'");
    }

    ServerStore store;
    std::string error;
    if (!open_store(store, a, &error)) return fail_for(store.open_fault(), error);
    if (!open_list_table(a.options.at("db"), &error)) return fail("list add: " + error);
    // What the looks and writes below meet is theirs to report.
    isam_sqlite_take_failure();

    // The same list already there (kind and name; rooms and kind 19 also by owner).
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    tables::put_raw(l->res_id, db_system_code);
    l->dls_kind = uint8_t(kind);
    tables::put(l->dls_name, name.c_str());
    tables::put(l->dls_owner, owner.c_str());
    if (ListRecordExists()) {
        db_list_close();
        return fail("list add: a kind " + std::to_string(kind) + " list named '" + name +
                    "' exists already");
    }
    // A list that differs from one of its kind only in the case of its name
    // would be a second list an operator takes for the first.
    if (const std::string twin = list_alike(int(kind), name, owner); !twin.empty()) {
        db_list_close();
        return fail("list add: a kind " + std::to_string(kind) + " list named '" + twin +
                    "' exists already ('" + name + "' differs from it only in case)");
    }
    // A look at the lists that a fault cut short says nothing of them.
    if (const std::string fault = tables_failure_text(a.options.at("db"), ""); !fault.empty()) {
        db_list_close();
        return failure("list add: " + fault + "; nothing was added");
    }
    const int added = CreateListType(int(kind), name.c_str(), owner.c_str(), 31, "", class_index);
    int result = added > 0 ? db_list_getcur() : 0;
    if (result > 0 && !var_kind.empty()) {
        string_copy_max(l->dls_var_kind, var_kind.c_str(), sizeof l->dls_var_kind);
        if (db_list_write() < 0) {
            // The list is there without its kind (a second add would find
            // it there already): said so, never "nothing was added".
            const std::string fault =
                tables_failure_text(a.options.at("db"), "the variable kind could not be written");
            db_list_close();
            return failure("list add: " + fault + "; list " + std::to_string(result) + " '" + name +
                           "' was added without its variable kind " + var_kind);
        }
    }
    db_list_close();
    if (result <= 0)
        return failure(
            "list add: " + tables_failure_text(a.options.at("db"), "the list could not be added") +
            "; nothing was added");
    std::printf("list %d added: kind %ld (%s) '%s'\n", result, kind, row->name, name.c_str());
    // A running engine looks its sign groups up again ("la"): a message for
    // the new group is shown at once, not after the engine's next start.
    if (kind == LIST_SIGN_GROUP && engine_running(a.options.at("db"))) {
        _wtc notice{};
        fill_common(notice, "la", ServerStore::kServerNodeName, nullptr, 1);
        notice.dwc_record_num = result;
        if (!store.queue(notice))
            return failure("list add: the engine could not be told (\"la\" not queued: " +
                           store.failure_text("the record could not be written") +
                           "); it takes the group at its next start");
    }
    return 0;
}

}  // namespace

int tgserver_list_command(int argc, char** argv) {
    const std::vector<std::string> known = {"db", "kind", "name", "owner", "class", "var-kind"};
    Args a;
    std::string error;
    if (!parse(argc, argv, 2, known, &a, &error)) {
        std::fputs(list_help().c_str(), stderr);
        return fail(error);
    }
    if (a.help) {
        std::fputs(list_help().c_str(), stdout);
        return 0;
    }
    return cmd_list_add(a);
}
