// The staff table's accessor traits and the small helpers that its module,
// look-ups and delivery rules share (this folder), which the hardware
// look-ups (tables/devices/) and the spoken announcements (tables/voice/)
// use too; no code outside the table modules includes this header.
#pragma once

#include "database/records/staff_record.h"
#include "database/tables/core/table_template.h"
#include "database/tables/people/staff_removal.h"

struct staff_table : table_traits {
    static constexpr int database = STAFF_DATABASE;
    static constexpr int record_size = STAFF_RECORD_SIZE;
    static constexpr const char* config_key = "STAFISAM";
    static constexpr const char* prefix = "db_staff_";
    // The opt-in file goes with the user, while the record is still locked.
    static void on_delete() { staff_remove_optin_file(); }
    static inline table_state state{};
};
using staff = table_accessor<staff_table>;

// The record buffer as its record type (null while the table is closed).
inline _staff* staff_record() {
    return static_cast<_staff*>(staff::st().record);
}

// Keeps the selected key for the life of an operation and selects it again
// on every way out, so a caller's walk keeps its key.
struct staff_key_scope {
    int key = staff::st().key;
    ~staff_key_scope() { staff::setkey(key); }
};

// Sets the batch flag for the life of an operation and puts back the value
// it had before (a caller already in batch mode stays in it).
struct staff_batch_scope {
    int earlier;
    staff_batch_scope();
    ~staff_batch_scope();
};
