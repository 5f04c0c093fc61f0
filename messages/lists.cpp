// Lists and list kinds (see lists.h).
//
// The look-ups share one pattern: select the key, build the search name
// (cut to the kind's width, blank-padded to 30, upper-cased where the kind
// stores names so), put the system code, kind and name (and the owner, key
// text or second list) into the buffer, find, and accept the record reached
// only when every field searched for equals it exactly. The table positions
// on the first record at or after the key, which may be another list: the
// comparison, not the find, decides. The simple look-ups are rows of one
// table; the few that differ say why beside them.
//
// Divisions:
//   the search key and the find over it, and the small record helpers: own
//     system, class rights, stamps, padded fields, new groups, addresses, the
//     hand-over of a list item;
//   creation and update of list records and their companion block;
//   look-ups by kind and name;
//   derived look-ups: for a class, a user or a site, options, usable lists,
//     counts and existence;
//   small operations: name lengths, rooms in a text, the stream address and
//     address text, the audio state file, renaming, the switch, the tag and the
//     companion block;
//   group numbers of a message and their sinks.
#include "messages/lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_vocabulary.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/acting_user.h"
#include "messages/distribution.h"
#include "messages/option_letters.h"
#include "messages/table_scopes.h"
#include "platform/paths.h"

using messages_detail::list_filter_off_scope;
using messages_detail::list_key_scope;

namespace {

constexpr int kNameWidth = 30;
constexpr int kNameSize = 32;  // the search name's buffer
constexpr int kKeyByName = 0;
constexpr int kKeyByKeyText = 2;
constexpr int kKeyByOwner = 4;
constexpr int kKeyByVariableKind = 6;
constexpr int kKeyBySecondList = 8;
constexpr int kAddressMax = 90;
constexpr int kAddressHead = 11;  // characters kept in the address field
constexpr int kFileMode = 0644;

char g_address[kAddressMax + 1] = "";
unsigned char g_companion[LIST_COMPANION_SIZE + 2] = {};
int g_switch = 1;
char g_tag[8] = "";
list_group_number_sinks g_sinks{};

_list* buffer() {
    _list* l = db_list_record();
    return l && db_list_lookup_possible() ? l : nullptr;
}

bool own(const _list& l) {
    return std::strncmp(l.res_id, db_system_code, sizeof l.res_id) == 0;
}

// The search name: at most `width` characters of the name, blank-padded to 30.
void search_name(char (&out)[kNameSize], const char* name, int width, bool upper) {
    char cut[kNameSize];
    string_copy_max(cut, name ? name : "", width + 1);
    string_copy_pad(out, cut, kNameWidth + 1);
    if (upper) string_to_upper(out);
}

// What one look-up fills and compares beyond the system code and kind.
struct search {
    int kind = 0;
    int key = kKeyByName;
    const char* name = "";
    int width = kNameWidth;
    bool upper = false;
    bool empty_name = false;           // the name field emptied (key 2, key 8)
    const char* owner = nullptr;       // key 4
    const char* key_text = nullptr;    // key 2
    bool empty_variable_kind = false;  // key 6
    bool unfiltered = false;           // rights filter off during the find
};

// The last look-up's find failed (its 0 is no answer).
bool g_lookup_failed = false;

int find(const search& s) {
    g_lookup_failed = false;
    _list* l = buffer();
    if (!l) return 0;
    list_key_scope key(s.key);
    _list want{};
    char name[kNameSize];
    search_name(name, s.empty_name ? "" : s.name, s.width, s.upper);
    if (s.empty_name)
        tables::empty(want.dls_name);
    else
        std::memcpy(want.dls_name, name, sizeof want.dls_name);
    if (s.owner) tables::put(want.dls_owner, s.owner);
    if (s.key_text) tables::put(want.dls_key16, s.key_text);
    tables::put_raw(l->res_id, db_system_code);
    l->dls_kind = static_cast<uint8_t>(s.kind);
    std::memcpy(l->dls_name, want.dls_name, sizeof l->dls_name);
    if (s.owner) std::memcpy(l->dls_owner, want.dls_owner, sizeof l->dls_owner);
    if (s.key_text) std::memcpy(l->dls_key16, want.dls_key16, sizeof l->dls_key16);
    if (s.empty_variable_kind) tables::empty(l->dls_var_kind);
    int r;
    if (s.unfiltered) {
        list_filter_off_scope off;
        r = db_list_find();
    } else {
        r = db_list_find();
    }
    g_lookup_failed = r < 0;
    if (r <= 0 || !own(*l) || l->dls_kind != s.kind) return 0;
    if (!s.empty_name && !tables::same(l->dls_name, want.dls_name)) return 0;
    if (s.owner && !tables::same(l->dls_owner, want.dls_owner)) return 0;
    if (s.key_text && !tables::same(l->dls_key16, want.dls_key16)) return 0;
    return db_list_getcur();
}

int find_kind(int kind, const char* name, int width, bool upper, bool unfiltered = false) {
    search s;
    s.kind = kind;
    s.name = name;
    s.width = width;
    s.upper = upper;
    s.unfiltered = unfiltered;
    return find(s);
}

bool blank_name(const char* name) {
    return !string_has_text(name, kNameWidth);
}

// The class of the list in the buffer ranks at or below the class code's.
bool class_allows(const char* class_code) {
    return staff_class_index(db_list_record()->dls_class) >= staff_class_index(class_code);
}

// Field fills of a new record.
void stamp(_list& l) {
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    tables::put_raw(l.dls_changed_dtsec, now);
}

template <size_t N>
void pad_field(char (&field)[N], int characters) {
    string_pad_blanks(field, characters + 1);
}

void copy_description(_list& l, const char* description) {
    string_copy_max(l.dls_text_90, description ? description : "", sizeof l.dls_text_90);
    string_copy_max(l.dls_description, description ? description : "", sizeof l.dls_description);
}

// A cleared group record of the kind with the name, class "DIR" and the
// default description.
void new_group(_list& l, int kind, const char* name, const char* description) {
    std::memset(&l, 0, sizeof l);
    tables::put_raw(l.res_id, db_system_code);
    l.dls_kind = static_cast<uint8_t>(kind);
    tables::put(l.dls_name, name);
    tables::put_raw(l.dls_class, "DIR");
    tables::put(l.dls_owner_list, LIST_SYS_ADMIN_OWNER);
    string_copy_max(l.dls_description,
                    description && *description ? description : "Automatically defined.",
                    sizeof l.dls_description);
}

bool has_address(const _list& l) {
    return l.dls_kind == LIST_AUDIO_GROUP || l.dls_kind == LIST_EXTENSION;
}

// The sign-group names a message's group numbers pass over: placeholders of
// a location chosen at launch.
constexpr const char* kLocationPlaceholders[] = {
    "CHOOSE",
    "SENDER LOCATION",
    "STAFF LOCATION",
    "LOCATION OF PERSON VANTREL",
    "LOCATION OF PERSON SENDING TO",
    "LOCATION OF PERSON IN MESSAGE",
};
// The names ListIsLocationChoiceName knows.
constexpr const char* kLocationChoices[] = {
    "STAFF PC",
    "CHOOSE",
    "SENDER LOCATION",
    "STAFF LOCATION",
    "LOCATION OF PERSON IN MESSAGE",
    "LOCATION OF PERSON SENDING TO",
};

template <size_t N>
bool padded_name_in(const char* name, const char* const (&names)[N]) {
    char padded[kNameWidth + 1];
    string_copy_pad(padded, name ? name : "", sizeof padded);
    for (const char* n : names) {
        char candidate[kNameWidth + 1];
        string_copy_pad(candidate, n, sizeof candidate);
        if (std::strcmp(padded, candidate) == 0) return true;
    }
    return false;
}

// True when the group of the buffer is the current message's own or a
// placeholder, so its number adds nothing.
bool passed_over(const _list& l) {
    const _bann* m = db_bann_record();
    char name[kNameWidth + 1];
    string_copy_max(name, l.dls_name, sizeof name);
    if (l.dls_kind == LIST_SIGN_GROUP)
        return (m && std::strncmp(l.dls_name, m->dbn_sign_group, sizeof l.dls_name) == 0) ||
               padded_name_in(name, kLocationPlaceholders);
    if (l.dls_kind == LIST_AUDIO_GROUP) {
        const char* const choose[] = {"CHOOSE"};
        return (m && std::strncmp(l.dls_name, m->dbn_audio_group, sizeof l.dls_name) == 0) ||
               padded_name_in(name, choose);
    }
    return false;
}

void hand_over(const _list& l, int record, const char* item, int mode) {
    if (mode == 0) {
        if (g_sinks.stream_entry) g_sinks.stream_entry(record);
        return;
    }
    // The item as the options list writes it: a blank, the number, a comma.
    const std::string piece = std::string(" ") + string_skip_blanks(item) + ",";
    if (l.dls_kind == LIST_SIGN_GROUP && g_sinks.append_sign_group)
        g_sinks.append_sign_group(piece.c_str());
    if (l.dls_kind == LIST_AUDIO_GROUP && g_sinks.append_audio_group)
        g_sinks.append_audio_group(piece.c_str());
}

}  // namespace

// ---- creation and update ----

int CreateListType(int kind, const char* name, const char* owner, int length,
                   const char* description, int class_index) {
    _list* l = db_list_record();
    if (!l || length < 1) return 0;
    char cut[kNameSize];
    string_copy_max(cut, name ? name : "", length < kNameSize ? length : kNameSize);
    if (!string_has_text(cut, kNameSize)) return 0;
    std::memset(l, 0, sizeof *l);
    l->dls_kind = static_cast<uint8_t>(kind);
    stamp(*l);
    tables::put_raw(l->res_id, db_system_code);
    tables::put(l->dls_name, cut);
    tables::put(l->dls_name2, cut);
    copy_description(*l, description);
    tables::put(l->dls_owner_list, LIST_SYS_ADMIN_OWNER);
    tables::put(l->dls_owner, owner);
    // An index outside the class table would read past it: such a list is
    // kept for the most privileged class.
    const bool known = class_index >= 0 && class_index < STAFF_CLASS_COUNT;
    tables::put_raw(l->dls_class, known ? staff_class_codes[class_index] : staff_class_codes[0]);
    if (kind == LIST_DIRECTORY) {
        l->dls_opt_524[0] = 2;
        tables::put_raw(l->dls_address, "450");
        l->dls_opt_189[0] = 14;
        l->dls_opt_189[1] = 2;
        l->dls_opt_189[2] = 2;
    }
    ListPadRecordFields();
    log_printf(3, 3, "", "CreateListType '%s' '%s' %s.", l->dls_name, l->dls_owner, l->dls_text_90);
    return db_list_add();
}

int UpdateListType(int, const char* name, const char* owner, int, const char* description) {
    _list* l = db_list_record();
    if (!l) return 0;
    stamp(*l);
    tables::put_raw(l->res_id, db_system_code);
    copy_description(*l, description);
    ListPadRecordFields();
    log_printf(3, 3, "", "UpdateListType '%s' '%s' %s.", name ? name : "", owner ? owner : "",
               l->dls_text_90);
    return db_list_write();
}

void ListPadRecordFields() {
    _list* l = db_list_record();
    if (!l) return;
    pad_field(l->dls_name, kNameWidth);
    pad_field(l->dls_name2, kNameWidth);
    pad_field(l->dls_key16, 15);
    pad_field(l->dls_owner, kNameWidth);
    pad_field(l->dls_list2, kNameWidth);
}

void ListLoadRecord(const void* record, const void* companion) {
    _list* l = db_list_record();
    if (!l || !record) return;
    std::memcpy(l, record, sizeof *l);
    if (companion) std::memcpy(g_companion, companion, sizeof g_companion);
    tables::put_raw(l->res_id, db_system_code);
    pad_field(l->dls_name, kNameWidth);
    pad_field(l->dls_key16, 15);
    pad_field(l->dls_text_482, 19);
    pad_field(l->dls_restrict_list, kNameWidth);
    pad_field(l->dls_owner_list, kNameWidth);
    stamp(*l);
    if (has_address(*l)) ListSetStreamAddress();
}

const char* ListStoreRecord(void* record, void* companion) {
    const _list* l = db_list_record();
    if (!l) return nullptr;
    if (record) std::memcpy(record, l, sizeof *l);
    if (companion) std::memcpy(companion, g_companion, sizeof g_companion);
    return has_address(*l) ? ListStreamAddress() : nullptr;
}

int ListCreateAudioGroup(const char* name, int delivery_index, const char* description) {
    _list* l = db_list_record();
    if (!l) return 0;
    static constexpr char kDelivery[] = "0123456789AB";
    new_group(*l, LIST_AUDIO_GROUP, name, description);
    l->dls_code_656[0] =
        delivery_index >= 0 && delivery_index < 12 ? kDelivery[delivery_index] : '4';
    l->dls_code_656[1] = 0;
    return db_list_add();
}

int ListCreateSignGroup(const char* name, const char* description) {
    _list* l = db_list_record();
    if (!l) return 0;
    new_group(*l, LIST_SIGN_GROUP, name, description);
    return db_list_add();
}

// ---- look-ups by kind and name ----

int ListLookupFailed() {
    return g_lookup_failed ? 1 : 0;
}

int ListFindKindName(int kind, const char* name, int width, bool upper) {
    return find_kind(kind, name, width, upper);
}

int ListFindSignGroup(const char* name) {
    return blank_name(name) ? 0 : find_kind(LIST_SIGN_GROUP, name, kNameWidth, false);
}
int ListFindDirectory(const char* name) {
    return find_kind(LIST_DIRECTORY, name, kNameWidth, true);
}
int ListFindDirectoryUnfiltered(const char* name) {
    return find_kind(LIST_DIRECTORY, name, kNameWidth, true, true);
}
int ListFindDepartment(const char* name) {
    return find_kind(LIST_DEPARTMENT, name, 15, false);
}
int ListFindOwnerGroup(const char* name) {
    return find_kind(LIST_ORGANISATION, name, kNameWidth, false);
}
int ListFindRoom(const char* room, const char* owner) {
    search s;
    s.kind = LIST_ROOM;
    s.key = kKeyByOwner;
    s.name = room;
    s.width = 10;
    s.owner = owner ? owner : "";
    return find(s);
}
int ListFindRoomNumber(const char* room) {
    return find_kind(LIST_ROOM, room, 10, false);
}
int ListFindSite(const char* name) {
    // A name with a leading blank cannot be a site: no request is made.
    if (!db_list_record() || !name || !*name || *name == ' ' || blank_name(name)) return 0;
    return find_kind(LIST_SITE, name, 15, false);
}
int ListFindGroup(const char* name) {
    return find_kind(LIST_GROUP, name, kNameWidth, false);
}
int ListFindAudioGroup(const char* name) {
    return blank_name(name) ? 0 : find_kind(LIST_AUDIO_GROUP, name, kNameWidth, false);
}
int ListFindKind19(const char* name, const char* owner) {
    search s;
    s.kind = LIST_OWNED;
    s.key = kKeyByOwner;
    s.name = name;
    s.owner = owner ? owner : "";
    return find(s);
}
int ListFindArchiveDirectory(const char* name) {
    return find_kind(LIST_ARCHIVE_DIRECTORY, name, kNameWidth, true);
}
int ListFindKind21(const char* name) {
    return find_kind(LIST_NAMED, name, kNameWidth, false);
}
int ListFindFloorPlanGroup(const char* name) {
    if (blank_name(name)) return 0;
    search s;
    s.kind = LIST_FLOOR_PLAN_GROUP;
    s.key = kKeyByVariableKind;
    s.name = name;
    s.empty_variable_kind = true;
    return find(s);
}
int ListFindExtension(const char* name) {
    return blank_name(name) ? 0 : find_kind(LIST_EXTENSION, name, kNameWidth, true);
}
int ListFindUserListByName(const char* name) {
    if (!db_list_record() || blank_name(name)) return 0;
    return find_kind(LIST_USER_LIST, name, kNameWidth, false);
}
int ListFindUserList(const char* pin) {
    search s;
    s.kind = LIST_USER_LIST;
    s.key = kKeyByKeyText;
    s.empty_name = true;
    s.key_text = pin ? pin : "";
    return find(s);
}
int ListFindBuildingGroup(const char* name) {
    return blank_name(name) ? 0 : find_kind(LIST_BUILDING_GROUP, name, kNameWidth, false);
}
int ListFindNameUnfiltered(int kind, const char* name) {
    return find_kind(kind, name, kNameWidth, true, true);
}

int ListFindBySecondList(const char* name) {
    _list* l = buffer();
    if (!l) return 0;
    list_key_scope key(kKeyBySecondList);
    char second[kNameSize];
    search_name(second, name, kNameWidth, false);
    tables::put_raw(l->res_id, db_system_code);
    l->dls_kind = LIST_MULTI_AUDIO_SIGN;
    tables::empty(l->dls_name);
    std::memcpy(l->dls_list2, second, sizeof l->dls_list2);
    for (int r = db_list_find(); r > 0; r = db_list_next()) {
        if (!own(*l) || std::strncmp(l->dls_list2, second, sizeof l->dls_list2) != 0) break;
        if (l->dls_kind == LIST_MULTI_AUDIO_SIGN) return db_list_getcur();
    }
    return 0;
}

// ---- derived look-ups ----

int ListFindSignGroupForClass(const char* name, const char* class_code) {
    const int r = ListFindSignGroup(name);
    return r > 0 && class_allows(class_code) ? r : 0;
}

int ListFindAudioGroupForClass(const char* name, const char* class_code) {
    const int r = ListFindAudioGroup(name);
    return r > 0 && class_allows(class_code) ? r : 0;
}

int ListFindDirectoryForUser(const char* name, const char* class_code) {
    const int r = ListFindDirectory(name);
    if (r <= 0 || !class_allows(class_code)) return 0;
    char restricting[kNameWidth + 1];
    string_copy_max(restricting, db_list_record()->dls_restrict_list, sizeof restricting);
    if (!string_has_text(restricting, sizeof restricting)) return r;
    // A restricting list or membership that could not be read is no list
    // that does not exist: the directory is refused.
    const db_read_watch reads;
    const bool admitted = DistributionRestrictionAdmits(acting_user.pin, restricting) != 0;
    return admitted && !reads.failed() ? r : 0;
}

int ListFindUserSite(const char* pin) {
    if (!db_staff_find_pin(pin)) return 0;
    char site[17];
    string_copy_max(site, db_staff_record()->dsf_connection, sizeof site);
    return ListFindSite(site);
}

int ListDirectoryOptionIsYes(const char* name) {
    return ListFindDirectory(name) > 0 && BannerFlagLetter(db_list_record()->dls_opt_524[1]) == 'Y'
               ? 1
               : 0;
}

int ListExtensionWithOption(const char* name) {
    const int r = ListFindExtension(name);
    return r > 0 && BannerFlagLetter(db_list_record()->dls_opt_524[1]) == 'Y' ? r : 0;
}

int ListRoomRecord(const char* room) {
    const int r = ListFindRoomNumber(room);
    return r > 0 ? r : 0;
}

int ListFindUsable(int kind, const char* name, const char* owner) {
    _list* l = buffer();
    if (!l) return 0;
    const bool by_owner = kind == LIST_ROOM || kind == LIST_OWNED;
    list_key_scope key(by_owner ? kKeyByOwner : kKeyByName);
    std::memset(l, 0, sizeof *l);
    l->dls_kind = static_cast<uint8_t>(kind);
    tables::put_raw(l->res_id, db_system_code);
    tables::put(l->dls_name, name);
    tables::put(l->dls_owner, owner);
    for (int r = db_list_find(); r > 0; r = db_list_next()) {
        if (l->dls_kind != kind) break;
        char restricting[kNameWidth + 1];
        string_copy_max(restricting, l->dls_restrict_list, sizeof restricting);
        if (!string_has_text(restricting, sizeof restricting)) return 1;
        // The membership test reads the distribution table only: the list
        // buffer and position stay for the next step.
        if (DistributionIsMember(acting_user.pin, restricting) == DIST_MEMBER) return 1;
    }
    return 0;
}

int ListCountOrganisations() {
    _list* l = buffer();
    if (!l) return 0;
    list_key_scope key(kKeyByName);
    tables::put_raw(l->res_id, db_system_code);
    l->dls_kind = LIST_ORGANISATION;
    tables::empty(l->dls_name);
    int count = 0;
    for (int r = db_list_find(); r > 0 && own(*l) && l->dls_kind == LIST_ORGANISATION;
         r = db_list_next())
        ++count;
    return count;
}

int ListRecordExists() {
    _list* l = buffer();
    if (!l || l->dls_kind == LIST_BUILDING_GROUP) return 0;
    const _list saved = *l;
    unsigned char companion[sizeof g_companion];
    std::memcpy(companion, g_companion, sizeof companion);
    const bool by_owner = saved.dls_kind == LIST_ROOM || saved.dls_kind == LIST_OWNED;
    bool exists;
    {
        list_key_scope key(by_owner ? kKeyByOwner : kKeyByName);
        exists =
            db_list_find() > 0 && l->dls_kind == saved.dls_kind &&
            std::strncmp(l->res_id, saved.res_id, sizeof l->res_id) == 0 &&
            tables::same(l->dls_name, saved.dls_name) &&
            (!by_owner || tables::same(l->dls_owner, saved.dls_owner)) &&
            (saved.dls_kind != LIST_DIALLING_RULE || tables::same(l->dls_key16, saved.dls_key16));
    }
    *l = saved;
    std::memcpy(g_companion, companion, sizeof companion);
    return exists ? 1 : 0;
}

// ---- small operations ----

int ListNameLength(int kind, char* name) {
    if (!name) return 1;
    struct width_row {
        int kind;
        int width;
    };
    static constexpr width_row kWidths[] = {
        {1, 30},  {2, 30},  {5, 30},  {14, 30}, {16, 30}, {18, 30}, {19, 30}, {20, 30},
        {21, 30}, {23, 30}, {24, 30}, {25, 30}, {32, 30}, {33, 30}, {4, 15},  {12, 15},
        {15, 15}, {7, 1},   {8, 1},   {10, 1},  {11, 10}, {13, 10},
    };
    if (kind == LIST_VARIABLE) {
        string_trim_blanks(name);
        return static_cast<int>(std::strlen(name)) + 1;
    }
    for (const width_row& row : kWidths) {
        if (row.kind != kind) continue;
        if (static_cast<int>(std::strlen(name)) > row.width) name[row.width] = 0;
        return row.width + 1;
    }
    name[0] = 0;
    return 1;
}

int ListIsLocationChoiceName(const char* name) {
    return padded_name_in(name, kLocationChoices) ? 1 : 0;
}

int ListFindRoomInText(const char* text, char* out, int size) {
    if (out && size > 0) out[0] = 0;
    if (!text || !out || size < 1) return 0;
    const char* p = text;
    while (*p) {
        const char* blank = std::strchr(p, ' ');
        const size_t length = blank ? size_t(blank - p) : std::strlen(p);
        char word[11];
        string_copy_max(word, std::string(p, length).c_str(), sizeof word);
        if (*word && ListFindRoomNumber(word) > 0) {
            string_copy_max(out, word, size);
            return 1;
        }
        // A colon before the next blank starts the next word.
        const char* end = p + length;
        const char* colon = std::strchr(p, ':');
        if (colon && colon < end)
            p = colon + 1;
        else if (blank)
            p = blank + 1;
        else
            break;
    }
    return 0;
}

const char* ListStreamAddress() {
    const _list* l = db_list_record();
    g_address[0] = 0;
    if (!l) return g_address;
    char head[sizeof l->dls_address + 1] = {};
    std::memcpy(head, l->dls_address, sizeof l->dls_address);
    char tail[sizeof l->dls_description2 + 1] = {};
    std::memcpy(tail, l->dls_description2, sizeof l->dls_description2);
    string_copy_max(g_address, head, sizeof g_address);
    string_append_max(g_address, tail, sizeof g_address);
    string_trim_blanks(g_address);
    return g_address;
}

void ListSetStreamAddress() {
    _list* l = db_list_record();
    if (!l) return;
    tables::empty(l->dls_address);
    tables::empty(l->dls_description2);
    char head[kAddressHead + 1];
    string_copy_max(head, g_address, sizeof head);
    std::memcpy(l->dls_address, head, sizeof head);
    if (std::strlen(g_address) > kAddressHead)
        string_copy_max(l->dls_description2, g_address + kAddressHead, sizeof l->dls_description2);
}

void ListSetAddressText(const char* text) {
    string_copy_max(g_address, text ? text : "", sizeof g_address);
}

void ListWriteAudioState(int number) {
    const _list* l = db_list_record();
    if (!l) return;
    // The stored name, blank-padded, becomes the file name: a short field
    // (a NUL inside it) or a separator could not name a file of its own.
    char name[kNameWidth + 1];
    std::memcpy(name, l->dls_name, kNameWidth);
    name[kNameWidth] = 0;
    if (strnlen(l->dls_name, kNameWidth) < size_t(kNameWidth) || !platform::safe_file_name(name)) {
        log_printf(3, 0, "", "ListWriteAudioState() no file for list name '%s'", name);
        return;
    }
    const std::string path = std::string("/home/tollgar/public_html/audio_state/") +
                             TimeShareGetNameSlash() + name + ".txt";
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    SystemWriteFile(text, -1, path.c_str(), 0);
    SystemSetFileMode(path.c_str(), kFileMode);
}

int ListRenameSecondList(const char* old_name, const char* new_name) {
    _list* l = buffer();
    if (!l) return 0;
    char old_padded[kNameWidth + 1], new_padded[kNameWidth + 1];
    string_copy_pad(old_padded, old_name ? old_name : "", sizeof old_padded);
    string_copy_pad(new_padded, new_name ? new_name : "", sizeof new_padded);
    if (std::strcmp(old_padded, new_padded) == 0) return 0;
    list_key_scope key(kKeyByName);
    tables::put_raw(l->res_id, db_system_code);
    l->dls_kind = LIST_MULTI_AUDIO_SIGN;
    tables::empty(l->dls_name);
    int r = db_list_find();
    for (; r > 0 && own(*l) && l->dls_kind == LIST_MULTI_AUDIO_SIGN; r = db_list_next()) {
        if (std::strncmp(l->dls_list2, old_padded, sizeof l->dls_list2) != 0) continue;
        std::memcpy(l->dls_list2, new_padded, sizeof l->dls_list2);
        db_list_write();
    }
    return r;
}

char* ListDescriptionField() {
    _list* l = db_list_record();
    return l ? l->dls_text_90 : nullptr;
}
char* ListDefaultTextField() {
    _list* l = db_list_record();
    return l ? l->dls_description2 : nullptr;
}
void ListSwitchClear() {
    g_switch = 0;
}
void ListSwitchSet() {
    g_switch = 1;
}
int ListSwitchValue() {
    return g_switch;
}
void ListSetTag(const char* text) {
    string_copy_max(g_tag, text ? text : "", sizeof g_tag);
}
const char* ListTag() {
    return g_tag;
}
unsigned char* ListCompanionBlock() {
    return g_companion;
}

// ---- group numbers of a message ----

void ListSetGroupNumberSinks(const list_group_number_sinks* sinks) {
    g_sinks = sinks ? *sinks : list_group_number_sinks{};
}

list_group_number_sinks ListGroupNumberSinks() {
    return g_sinks;
}

int ListApplyGroupNumbers(const char* text, int mode) {
    if (!text || !string_has_text(text, 10)) return 0;
    int count = 0;
    const char* item = text;
    for (;;) {
        const char* comma = std::strchr(item, ',');
        char piece[100];
        string_copy_max(piece,
                        std::string(item, comma ? size_t(comma - item) : std::strlen(item)).c_str(),
                        sizeof piece);
        // Behind the last comma there is no further item.
        const char* next = comma && comma[1] ? comma + 1 : nullptr;
        const int number = std::atoi(piece);
        // A record that cannot be read (none of that number, or a failed
        // request) leaves the buffer as it was: it must not be taken for
        // the group.
        const bool readable = number != 0 && db_list_record() && db_list_setcur(number) > 0;
        if (readable) {
            const _list& l = *db_list_record();
            if (!passed_over(l)) hand_over(l, number, piece, mode);
        } else if (next && std::strchr(next, ',')) {
            ++count;
            item = next;
            continue;
        }
        ++count;
        if (!next || !readable) return count;
        item = next;
    }
}
