// List renaming across tables (see list_rename.h).
//
// Which field of which table follows which list kind is a table of rows per
// table; one walk per table reads every record from the start (the raw
// walks, so that no rights filter hides a record) and rewrites a record once
// when any of its fields changed. A field "equals" the old name over its
// significant width (30 characters of a 31-byte field, 15 of 16, 10 of 11)
// and takes the new name blank-padded to that width. Sign records are
// renamed in a walk of their own, so they follow even when the hardware
// table is empty.
#include "messages/list_rename.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/list.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/system/small_tables.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/message_options.h"
#include "messages/table_scopes.h"

namespace {

constexpr int kSign = 1, kDirectory = 2, kDepartment = 4, kOrganisation = 5, kRoom = 11, kSite = 12,
              kGroup = 14, kAudio = 18, kDirectory20 = 20, kBuilding = 33;
constexpr int kValueEntry = 22, kMultiAudio = 23, kFloorPlan = 24;
// The marker byte of the multi-audio sign lists and floor-plan groups whose
// address continuation and group text follow a change.
constexpr uint8_t kGroupTextsMarker = 15;

struct field_row {
    int kind;
    int offset;
    int width;
};

// The walk of one table: its buffer, its raw walk and its write.
struct table_walk {
    void* (*record)();
    int (*start)();
    int (*next)();
    int (*write)();
};

template <class R, R* (*Get)()>
void* record_of() {
    return Get();
}

const table_walk kInputs{record_of<_input, db_input_record>, db_input_start_raw, db_input_next_raw,
                         db_input_write};
const table_walk kLists{record_of<_list, db_list_record>, db_list_start_raw, db_list_next_raw,
                        db_list_write};
const table_walk kClasses{record_of<_class, db_class_record>, db_class_start_raw, db_class_next_raw,
                          db_class_write};
const table_walk kDevices{record_of<_hard, db_hard_record>, db_hard_start_raw, db_hard_next_raw,
                          db_hard_write};
const table_walk kStaff{record_of<_staff, db_staff_record>, db_staff_start_raw, db_staff_next_raw,
                        db_staff_write};
const table_walk kSorts{record_of<_sort, db_sort_record>, db_sort_start_raw, db_sort_next_raw,
                        db_sort_write};
const table_walk kDists{record_of<_dist, db_dist_record>, db_dist_start_raw, db_dist_next_raw,
                        db_dist_write};
const table_walk kCommandLines{record_of<_start, db_start_record>, db_start_start_raw,
                               db_start_next_raw, db_start_write};

// Inputs of directories only; their kind filter is below.
constexpr field_row kInputRows[] = {{kDirectory, 127, 31}};
constexpr field_row kClassRows[] = {{kSign, 1672, 31},        {kDirectory, 1672, 31},
                                    {kDepartment, 1672, 31},  {kOrganisation, 1672, 31},
                                    {kRoom, 1672, 31},        {kSite, 1672, 31},
                                    {kGroup, 1672, 31},       {kAudio, 1672, 31},
                                    {kDirectory20, 1672, 31}, {kBuilding, 1672, 31}};
constexpr field_row kDeviceRows[] = {
    {kDirectory, 618, 31}, {kDirectory20, 618, 31}, {kOrganisation, 736, 31}};
constexpr field_row kMessageRows[] = {
    {kDirectory, 141, 31},   {kDirectory20, 141, 31},   {kDirectory, 172, 31},
    {kDirectory20, 172, 31}, {kSign, 40, 31},           {kAudio, 1675, 31},
    {kDepartment, 1578, 16}, {kOrganisation, 2379, 31}, {kRoom, 1652, 11},
    {kSite, 1636, 16},       {kGroup, 1605, 31}};
constexpr field_row kStaffRows[] = {
    {kDirectory, 504, 31},    {kDirectory20, 504, 31}, {kDirectory, 535, 31},
    {kDirectory20, 535, 31},  {kSign, 317, 31},        {kDepartment, 194, 16},
    {kOrganisation, 956, 31}, {kRoom, 592, 11},        {kSite, 603, 16},
    {kGroup, 732, 31},        {kAudio, 399, 31}};
constexpr field_row kSortRows[] = {
    {kSign, 45, 31},  {kDepartment, 290, 16}, {kOrganisation, 306, 31}, {kRoom, 384, 11},
    {kSite, 368, 16}, {kGroup, 337, 31},      {kAudio, 788, 31}};
constexpr field_row kDistRows[] = {
    {kOrganisation, 376, 31}, {kDepartment, 274, 16}, {kGroup, 232, 31}};

char* field_at(void* record, int offset) {
    return static_cast<char*>(record) + offset;
}

bool equal(const char* field, const std::string& padded, int width) {
    return std::strncmp(field, padded.c_str(), size_t(width - 1)) == 0;
}

void put(char* field, const std::string& padded, int width) {
    string_copy_pad(field, padded.c_str(), width);
}

// The name blank-padded to 30 characters.
std::string padded(const char* name) {
    char p[31];
    string_copy_pad(p, name ? name : "", sizeof p);
    return p;
}

bool own(const void* record) {
    return std::strncmp(static_cast<const char*>(record), db_system_code, 4) == 0;
}

// Applies the rows of the kind to the record; true when a field changed.
template <size_t N>
bool rename_fields(void* record, const field_row (&rows)[N], int kind, const std::string& old_name,
                   const std::string& new_name) {
    bool changed = false;
    for (const field_row& r : rows) {
        if (r.kind != kind || !equal(field_at(record, r.offset), old_name, r.width)) continue;
        put(field_at(record, r.offset), new_name, r.width);
        changed = true;
    }
    return changed;
}

// Walks the table and rewrites each record that `change` changed.
template <class Change>
int walk(const table_walk& t, Change change) {
    void* record = t.record();
    if (!record) return 0;
    int r = t.start();
    for (; r > 0; r = t.next())
        if (change(record)) t.write();
    return r;
}

template <size_t N>
void walk_rows(const table_walk& t, const field_row (&rows)[N], int kind,
               const std::string& old_name, const std::string& new_name) {
    walk(t, [&](void* record) { return rename_fields(record, rows, kind, old_name, new_name); });
}

// The sign records of a visual group (group at 35) or an audio group
// (intercom group at 66). The sign table's keys lead with the device id, so
// the whole table is walked.
void rename_sign_records(int kind, const std::string& old_name, const std::string& new_name) {
    _signs* s = db_signs_record();
    if (!s) return;
    const size_t offset =
        kind == kAudio ? offsetof(_signs, dsg_intercom) : offsetof(_signs, dsg_group);
    for (int r = db_signs_start_raw(); r > 0; r = db_signs_next_raw()) {
        char* field = field_at(s, int(offset));
        if (!own(s) || !equal(field, old_name, 31)) continue;
        put(field, new_name, 31);
        db_signs_write();
    }
}

// The group names of the options block equal to the old name take the new
// one, with the new group's record number appended to the number list, when
// a group of the new name exists.
bool rename_option_groups(char (*names)[31], char* numbers, int (*find)(const char*),
                          const std::string& old_name, const std::string& new_name) {
    const int record = find(new_name.c_str());
    if (record <= 0) return false;
    bool changed = false;
    for (int i = 0; i < OPTION_GROUP_SLOTS; ++i) {
        if (!names[i][0] || !equal(names[i], old_name, 31)) continue;
        put(names[i], new_name, 31);
        BannerAppendRecordNumber(numbers, 2400, record);
        changed = true;
    }
    return changed;
}

// Messages: the fields of the kind, and for sign and audio groups the
// names in the options file.
void rename_messages(int kind, const std::string& old_name, const std::string& new_name) {
    _bann* b = db_bann_record();
    if (!b) return;
    for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw()) {
        const int record = db_bann_getcur();
        bool options_changed = false;
        if (kind == kSign || kind == kAudio) {
            BannerOptions(record, 1);
            message_option_block& o = message_options();
            if (kind == kSign) {
                options_changed = rename_option_groups(o.sign_names, o.sign_numbers,
                                                       ListFindSignGroup, old_name, new_name);
                // Values read from the file may come without their padding.
                for (auto& destination : o.screen_template_destin)
                    if (destination[0] &&
                        string_compare_trimmed(destination, old_name.c_str()) == 0) {
                        put(destination, new_name, 31);
                        options_changed = true;
                    }
            } else {
                options_changed = rename_option_groups(o.audio_names, o.audio_numbers,
                                                       ListFindAudioGroup, old_name, new_name);
            }
            if (options_changed) BannerOptions(record, 2);
            db_bann_setcur(record);
        }
        if (rename_fields(b, kMessageRows, kind, old_name, new_name) || options_changed)
            db_bann_write();
    }
}

void rename_lists(int kind, const std::string& old_name, const std::string& new_name) {
    std::string old_trimmed = old_name, new_trimmed = new_name;
    while (!old_trimmed.empty() && old_trimmed.back() == ' ') old_trimmed.pop_back();
    while (!new_trimmed.empty() && new_trimmed.back() == ' ') new_trimmed.pop_back();
    walk(kLists, [&](void* record) {
        _list* l = static_cast<_list*>(record);
        bool changed = false;
        if (kind == kOrganisation && equal(l->dls_owner, old_name, 31)) {
            put(l->dls_owner, new_name, 31);
            changed = true;
        }
        if ((kind == kSign || kind == kAudio) && equal(l->dls_list2, old_name, 31)) {
            put(l->dls_list2, new_name, 31);
            changed = true;
        }
        if (l->dls_kind == kValueEntry) {
            std::string value(l->dls_description, strnlen(l->dls_description, 80));
            while (!value.empty() && value.back() == ' ') value.pop_back();
            if (value == old_trimmed) {
                string_copy_max(l->dls_description, new_trimmed.c_str(), sizeof l->dls_description);
                changed = true;
            }
        }
        return changed;
    });
}

int rename_device_id(const char* old_id, const char* new_id, const char* description) {
    char old_text[31], new_text[31];
    string_copy_max(old_text, old_id, sizeof old_text);
    string_copy_max(new_text, new_id, sizeof new_text);
    string_trim_blanks(old_text);
    string_trim_blanks(new_text);
    const std::string old_quoted = padded(("`" + std::string(old_text) + "`").c_str());
    const std::string new_quoted = padded(("`" + std::string(new_text) + "`").c_str());
    walk(kCommandLines, [&](void* record) {
        _start* s = static_cast<_start*>(record);
        if (!equal(s->dst_column_a, old_quoted, 31)) return false;
        put(s->dst_column_a, new_quoted, 31);
        return true;
    });
    if (description) {
        messages_detail::list_filter_off_scope unfiltered;
        for (int (*find)(const char*) : {ListFindAudioGroup, ListFindSignGroup}) {
            if (find(old_text) <= 0) continue;
            _list* l = db_list_record();
            put(l->dls_name, padded(new_text), 31);
            string_copy_max(l->dls_description, description, 69);
            db_list_write();
        }
    }
    const std::string old_padded = padded(old_text), new_padded = padded(new_text);
    walk(kDevices, [&](void* record) {
        _hard* h = static_cast<_hard*>(record);
        char code[11];
        string_copy_max(code, h->device_type, sizeof code);
        if (!HardwareIsAlarmPoint(code) || !equal(h->camera_control, old_padded, 31)) return false;
        put(h->camera_control, new_padded, 31);
        return true;
    });
    BannerReplaceDeviceId(old_text, new_text);
    return 0;
}

}  // namespace

int ListRenameReferences(int kind, const char* old_name, const char* new_name,
                         const char* description) {
    if (!old_name || !new_name || std::strcmp(old_name, new_name) == 0) return 0;
    if (kind == LIST_RENAME_DEVICE_ID) return rename_device_id(old_name, new_name, description);
    switch (kind) {
        case kSign:
        case kDirectory:
        case kDepartment:
        case kOrganisation:
        case kRoom:
        case kSite:
        case kGroup:
        case kAudio:
        case kDirectory20:
        case kBuilding:
            break;
        default:
            return 0;
    }
    const std::string old_padded = padded(old_name), new_padded = padded(new_name);
    if (old_padded == new_padded) return 0;
    messages_detail::staff_key_scope staff_key(0);
    db_sort_setkey(1);
    if (kind == kDirectory) {
        walk(kInputs, [&](void* record) {
            const _input* in = static_cast<const _input*>(record);
            for (const char* skipped : {"01", "02", "03"})
                if (std::strncmp(in->din_kind, skipped, 2) == 0) return false;
            return rename_fields(record, kInputRows, kind, old_padded, new_padded);
        });
    }
    rename_lists(kind, old_padded, new_padded);
    walk_rows(kClasses, kClassRows, kind, old_padded, new_padded);
    if (kind != kBuilding) {
        walk_rows(kDevices, kDeviceRows, kind, old_padded, new_padded);
        if (kind == kSign || kind == kAudio) rename_sign_records(kind, old_padded, new_padded);
        rename_messages(kind, old_padded, new_padded);
        walk_rows(kStaff, kStaffRows, kind, old_padded, new_padded);
        walk_rows(kSorts, kSortRows, kind, old_padded, new_padded);
        walk_rows(kDists, kDistRows, kind, old_padded, new_padded);
    }
    db_sort_setkey(0);
    return 0;
}

int ListReplaceGroupTexts(const char* old_address, const char* old_group, const char* new_address,
                          const char* new_group) {
    _list* l = db_list_record();
    if (!l) return -1;
    // Stored texts may come blank-padded (a record written by the server) or
    // as written here; trailing blanks never make two texts differ.
    const std::string oa = trimmed_end(old_address ? old_address : ""),
                      og = trimmed_end(old_group ? old_group : ""),
                      na = trimmed_end(new_address ? new_address : ""),
                      ng = trimmed_end(new_group ? new_group : "");
    if (oa == na && og == ng) return 0;
    messages_detail::list_key_scope key(0);
    int r = 0;
    for (int kind : {kMultiAudio, kFloorPlan}) {
        std::memset(l, 0, sizeof *l);
        tables::put_raw(l->res_id, db_system_code);
        l->dls_kind = static_cast<uint8_t>(kind);
        for (r = db_list_find(); r > 0 && own(l) && l->dls_kind == kind; r = db_list_next()) {
            if (l->dls_opt_571 != kGroupTextsMarker) continue;
            // The address continuation is stored as ListSetStreamAddress
            // writes it; the group text blank-padded like every name.
            if (field_text(l->dls_description2) == oa) {
                tables::put_raw(l->dls_description2, na.c_str());
                r = db_list_write();
            }
            if (field_text(l->dls_group_text) == og) {
                tables::put(l->dls_group_text, ng.c_str());
                r = db_list_write();
            }
        }
    }
    return r;
}
