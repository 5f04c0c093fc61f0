// Small writers of the work-queue record's fixed-width fields, shared by the
// queue's own table code and the filling of a request (tables/queue).
//
// Threads: those of the work queue's record (wtc.h).
#pragma once

#include <cstring>

#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "foundation/strings.h"

namespace wtc_fields {

// The record being filled.
inline _wtc& W() {
    return *db_wtc_record();
}

// A three-letter code field against a code.
inline bool code_is(const char* field, const char* code) {
    return std::strncmp(field, code, 3) == 0;
}

// The node name of the system-parameter record, blank-padded to the field.
inline void system_node_padded(char* field, int size) {
    char node[17];
    system_node_name(node, sizeof node);
    string_copy_pad(field, node, size);
}

inline void padded(char* field, int size, const char* text) {
    string_copy_pad(field, text, size);
}
inline void as_is(char* field, int size, const char* text) {
    string_copy_max(field, text, size);
}

}  // namespace wtc_fields
