// Stand-ins for routines of other modules until they land.
#include "database/pending_h10.h"

#include <cstdio>

// Staff table module.
int db_staff_find_pin(const char*) {
    return 0;
}
const char* db_staff_record_buffer() {
    return nullptr;
}
// Voice-message table module.
char* voice_format_message_file(char* output, const char* directory, const char* folder,
                                const char* name, long number, const char* extension) {
    std::snprintf(output, 260, "%s/%s/%s.%ld%s", directory, folder, name, number, extension);
    return output;
}
