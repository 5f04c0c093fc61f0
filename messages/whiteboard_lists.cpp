// Whiteboard status lists (see whiteboard_lists.h). The DEFAULT list is a
// table of rows; every look-up works on the distribution module's one
// record buffer and puts back the key the caller had selected.
#include "messages/whiteboard_lists.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/system/small_tables.h"
#include "foundation/strings.h"
#include "messages/distribution.h"
#include "messages/table_scopes.h"

namespace {

using messages_detail::dist_key_scope;

constexpr const char* kDefault = "DEFAULT";

struct status_row {
    const char* number;
    const char* code;
    const char* name;
    const char* text;
    int present;
};
constexpr status_row kDefaultList[] = {
    {"0001", "I N ", "In", "In.", 1},
    {"0002", "OUT ", "Out", "Out.", 0},
    {"0003", "L IN", "Lunch In", "Lunch In.", 1},
    {"0004", "LOUT", "Lunch Out", "Lunch Out.", 0},
    {"0005", "OFF ", "Off", "Off.", 0},
    {"0006", "VACA", "Vacation", "Vacation.", 0},
    {"0007", "BRK ", "Break", "Break.", 0},
    {"0008", "CAFE", "Cafeteria", "Cafeteria.", 0},
    {"0009", "DESK", "Desk", "Desk.", 0},
    {"0010", "CONF", "Conference", "Conference.", 0},
    {"0011", "CLIN", "Clinic", "Clinic.", 0},
    {"0012", "UNKN", "Unknown", "Unknown.", 0},
};

char g_last_code[18] = "";

bool own(const _dist& d) {
    return std::strncmp(d.res_id, db_system_code, 4) == 0;
}

// Key 7 at the first entry of the list: kind, name, empty PIN.
int find_first_entry(_dist* d, const char* padded_list) {
    std::memset(d, 0, sizeof *d);
    tables::put_raw(d->res_id, db_system_code);
    tables::put(d->dds_kind, "WL");
    std::memcpy(d->dds_list, padded_list, sizeof d->dds_list);
    return db_dist_find();
}

bool in_list(const _dist& d, const char* padded_list) {
    return own(d) && tables::same_as(d.dds_kind, "WL") &&
           std::strncmp(d.dds_list, padded_list, sizeof d.dds_list) == 0;
}

}  // namespace

int DistributionAddStatusEntry(const char* kind, const char* number, const char* list,
                               const char* code, const char* name, const char* text, int present) {
    _dist* d = db_dist_record();
    if (!d) return -1;
    std::memset(d, 0, sizeof *d);
    tables::put_raw(d->res_id, db_system_code);
    tables::put_raw(d->dds_kind, kind ? kind : "");
    tables::put(d->dds_code_408, "");
    tables::put(d->dds_owner_pin, "");
    tables::put(d->dds_list, list);
    tables::put(d->dds_person_pin, number);
    tables::put(d->dds_last_name, "");
    tables::put(d->dds_first_name, code);
    tables::put_raw(d->dds_text_376, name ? name : "");
    tables::put_raw(d->dds_text_290, text ? text : "");
    d->dds_state = 0;
    d->dds_opt_407 = static_cast<uint8_t>(present);
    tables::put_raw(d->dds_code_412, "00");
    return db_distr_add();
}

int DistributionCreateDefaultStatusLists(int replace) {
    _dist* d = db_dist_record();
    if (!d) return 0;
    if (replace) {
        for (const char* kind : {"WH", "WL"})
            while (DistributionFindEntry(kind, kDefault))
                if (db_dist_delete() < 0) break;
    }
    if (DistributionFindEntry("WH", kDefault)) return 0;
    DistributionAddStatusEntry("WH", "", kDefault, "", "", "", 0);
    for (const status_row& r : kDefaultList)
        DistributionAddStatusEntry("WL", r.number, kDefault, r.code, r.name, r.text, r.present);
    return 0;
}

int DistributionRenumberStatusList(const char* list) {
    _dist* d = db_dist_record();
    if (!d) return -1;
    dist_key_scope key(7);
    char padded[31];
    string_copy_pad(padded, list ? list : "", sizeof padded);
    std::vector<int> records;
    int result = 0;
    for (result = find_first_entry(d, padded); result > 0 && records.size() < 20;
         result = db_dist_next()) {
        if (!in_list(*d, padded)) break;
        records.push_back(db_dist_getcur());
    }
    int number = 0;
    for (int record : records) {
        if ((result = db_dist_setcur(record)) <= 0) break;
        char text[12];
        std::snprintf(text, sizeof text, "%04d", ++number);
        tables::put(d->dds_person_pin, text);
        result = db_dist_write();
    }
    return result;
}

int DistributionUserStatusList(const char* pin, char* list_out, int no_default) {
    _dist* d = db_dist_record();
    if (!d || !pin || !string_has_text(pin, 10)) return 0;
    int answer = 0;
    {
        dist_key_scope key(9);
        std::memset(d, 0, sizeof *d);
        tables::put_raw(d->res_id, db_system_code);
        tables::put(d->dds_kind, "WP");
        tables::put(d->dds_person_pin, pin);
        char want[11];
        tables::put(want, pin);
        if (db_dist_find() > 0 && own(*d) && tables::same_as(d->dds_kind, "WP") &&
            tables::same(d->dds_person_pin, want)) {
            char list[31];
            std::memcpy(list, d->dds_list, sizeof list);
            if (list_out) string_copy_max(list_out, list, 31);
            answer = DistributionFindEntry("WL", list);
        }
    }
    if (answer == 0 && !no_default) {
        if (list_out) string_copy_max(list_out, kDefault, 31);
        answer = DistributionFindEntry("WL", kDefault);
    }
    return answer;
}

const char* DistributionUserStatusText(const char* pin) {
    char list[31] = "";
    if (DistributionUserStatusList(pin, list, 0)) {
        _dist* d = db_dist_record();
        dist_key_scope key(7);
        char padded[31];
        string_copy_pad(padded, list, sizeof padded);
        if (find_first_entry(d, padded) > 0 && in_list(*d, padded))
            string_copy_max(g_last_code, d->dds_first_name, sizeof g_last_code);
    }
    return g_last_code;
}

void whiteboard_lists_register_services() {
    table_services s = db_table_services();
    s.distribution_user_status_list = DistributionUserStatusList;
    db_register_table_services(&s);
}
