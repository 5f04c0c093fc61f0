// The path of a record's file (see record_files.h).
#include "database/tables/core/record_files.h"

#include <cstdio>

char* voice_format_message_file(char* output, const char* directory, const char* folder,
                                const char* name, long number, const char* extension) {
    std::snprintf(output, 260, "%s/%s/%s.%ld%s", directory, folder, name, number, extension);
    return output;
}
