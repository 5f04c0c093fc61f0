// Message look-ups (see message_lookups.h).
//
// Each look-up fills the key fields of the record buffer, finds once and
// compares the record reached with what it asked for, byte for byte over the
// padded widths: the table positions on the first record at or after the
// key, which may belong to another directory or to a longer name. The filter
// switches are the table module's own; the setters here are the message
// support's names for them, with no second state.
#include "messages/message_lookups.h"

#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "foundation/strings.h"

namespace {

constexpr int kKeyByNameKind = 0;        // name, kind, status, one-letter field
constexpr int kKeyDefinitions = 3;       // role, directory, name, kind, add time
constexpr int kKeyByNameDirectory = 10;  // name, directory, kind

constexpr char kActive[] = "ACTIVE";
constexpr char kDefinitionRole = 'T';

// Selects a key for the life of a look-up and selects the caller's again.
class bann_key_scope {
  public:
    explicit bann_key_scope(int key) : previous_(db_bann_getkey()) { db_bann_setkey(key); }
    ~bann_key_scope() { db_bann_setkey(previous_); }
    bann_key_scope(const bann_key_scope&) = delete;
    bann_key_scope& operator=(const bann_key_scope&) = delete;

  private:
    int previous_;
};

// The buffer when the table is open and a find can be compared, else null.
_bann* lookup_buffer() {
    _bann* b = db_bann_record();
    return b && db_bann_lookup_possible() ? b : nullptr;
}

}  // namespace

int BannerFindMessage(const char* directory, const char* kind, const char* name) {
    if (!string_has_text(directory, 31) || !string_has_text(name, 31)) return 0;
    _bann* b = lookup_buffer();
    if (!b) return 0;
    bann_key_scope key(kKeyByNameDirectory);
    _bann want{};
    tables::put(want.dbn_name, name);
    tables::put(want.dbn_kind, string_has_text(kind, 3) ? kind : "LF");
    tables::put(want.dbn_directory, directory);
    tables::put_raw(b->res_id, db_system_code);
    std::memcpy(b->dbn_name, want.dbn_name, sizeof b->dbn_name);
    std::memcpy(b->dbn_directory, want.dbn_directory, sizeof b->dbn_directory);
    std::memcpy(b->dbn_kind, want.dbn_kind, sizeof b->dbn_kind);
    if (db_bann_find() <= 0) return 0;
    const bool same = tables::same(b->dbn_name, want.dbn_name) &&
                      tables::same(b->dbn_kind, want.dbn_kind) &&
                      tables::same(b->dbn_directory, want.dbn_directory);
    return same ? db_bann_getcur() : 0;
}

int BannerFindDefinitionRecord(const char* directory, const char* name) {
    if (!string_has_text(directory, 31) || !string_has_text(name, 31)) return 0;
    _bann* b = lookup_buffer();
    if (!b) return 0;
    bann_key_scope key(kKeyDefinitions);
    _bann want{};
    tables::put(want.dbn_name, name);
    tables::put(want.dbn_directory, directory);
    tables::put_raw(b->res_id, db_system_code);
    std::memcpy(b->dbn_name, want.dbn_name, sizeof b->dbn_name);
    std::memcpy(b->dbn_directory, want.dbn_directory, sizeof b->dbn_directory);
    tables::empty(b->dbn_kind);
    tables::empty(b->dbn_add_key);
    b->dbn_role = kDefinitionRole;
    if (db_bann_find() <= 0) return 0;
    return b->dbn_role == kDefinitionRole && tables::same(b->dbn_name, want.dbn_name) &&
                   tables::same(b->dbn_directory, want.dbn_directory)
               ? 1
               : 0;
}

int BannerFindActiveInstanceByIndex(const char* directory, const char* kind, const char* name,
                                    int n) {
    _bann* b = lookup_buffer();
    if (!b) return 0;
    const int old_skip = BannerSetSkipOldMessages(0);
    const int old_rights = BannerSetRightsFilter(0);
    int result = 0;
    {
        bann_key_scope key(kKeyByNameKind);
        _bann want{};
        tables::put(want.dbn_directory, directory);
        tables::put(want.dbn_kind, kind);
        tables::put(want.dbn_name, name);
        tables::put_raw(b->res_id, db_system_code);
        std::memcpy(b->dbn_name, want.dbn_name, sizeof b->dbn_name);
        std::memcpy(b->dbn_kind, want.dbn_kind, sizeof b->dbn_kind);
        tables::put(b->dbn_status, kActive);
        tables::put(b->dbn_code_1172, "A");
        int count = 0;
        for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
            if (!tables::same(b->dbn_name, want.dbn_name) ||
                !tables::same(b->dbn_kind, want.dbn_kind) ||
                !tables::same_as(b->dbn_status, kActive))
                break;
            if (!tables::same(b->dbn_directory, want.dbn_directory)) continue;
            if (count == n) {
                result = db_bann_getcur();
                break;
            }
            ++count;
        }
    }
    BannerSetRightsFilter(old_rights);
    BannerSetSkipOldMessages(old_skip);
    return result;
}

int BannerMessageExists() {
    _bann* b = lookup_buffer();
    if (!b) return 0;
    const _bann copy = *b;
    int exists;
    {
        bann_key_scope key(kKeyByNameDirectory);
        // The find's own result decides first: a failed find leaves the
        // buffer as it was, which would compare equal with its copy.
        exists = db_bann_find() > 0 && std::strncmp(b->res_id, copy.res_id, 4) == 0 &&
                 tables::same(b->dbn_name, copy.dbn_name) &&
                 tables::same(b->dbn_directory, copy.dbn_directory) &&
                 tables::same(b->dbn_kind, copy.dbn_kind);
    }
    *b = copy;
    return exists ? 1 : 0;
}

int BannerSetSkipOldMessages(int on) {
    return BannerFilterSkipOldMessages(on);
}

int BannerSetSkipDelayedLaunches(int on) {
    return BannerFilterSkipDelayedLaunch(on);
}

int BannerSetRightsFilter(int on) {
    return BannerFilterRights(on);
}
