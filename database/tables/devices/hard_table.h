// The hardware table's accessor traits, shared by the table module and its
// look-ups (this folder), by the staff delivery rules (tables/people/) and
// by the look-ups of a device's owner (tables/links/);
// no code outside the table modules includes this header.
#pragma once

#include "database/records/hardware_record.h"
#include "database/tables/core/table_template.h"

struct hard_table : table_traits {
    static constexpr int database = HARD_DATABASE;
    static constexpr int record_size = HARD_RECORD_SIZE;
    static constexpr const char* config_key = "HARDISAM";
    static constexpr const char* prefix = "db_hard_";
    // The text link carries the hardware record (its " dhc_" keys), so the
    // look-ups may compare the fields that have a text key over the link.
    static constexpr bool record_travels = true;
    static inline table_state state{};
};
using hard = table_accessor<hard_table>;

// The record buffer as its record type (null while the table is closed).
inline _hard* hard_record() {
    return static_cast<_hard*>(hard::st().record);
}
