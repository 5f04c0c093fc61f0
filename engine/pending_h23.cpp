// Temporary stand-ins (see pending_h23.h); each answers as its control says.
#include "engine/pending_h23.h"

#include <cstring>

#include "foundation/strings.h"

PendingH23& pending_h23() {
    static PendingH23 p;
    return p;
}

void pending_h23_reset() {
    pending_h23() = PendingH23{};
}

const char* BannerFlagLetter(int option) {
    struct Row {
        const char* letter;
        int a, b, c;
    };
    static constexpr Row kRows[] = {
        {"Y", 1, '1', 'Y'}, {"C", 2, '2', 'C'}, {"D", 3, '4', 'D'}, {"E", 4, '5', 'E'}};
    for (const Row& r : kRows)
        if (option == r.a || option == r.b || option == r.c) return r.letter;
    return "N";
}

long BannerFindMediaRecord(long, const char*) {
    return pending_h23().media_record;
}

const char* banner_media_path() {
    return pending_h23().media_path.c_str();
}

void banner_message_option_text(const char* name, char* out, int size) {
    if (!out || size < 1) return;
    out[0] = 0;
    const size_t n = std::strlen(name);
    for (const std::string& o : pending_h23().options)
        if (o.size() > n && o.compare(0, n, name) == 0 && o[n] == '=')
            string_copy_max(out, o.c_str() + n + 1, size);
}

BannerEventSchedule banner_current_event_schedule() {
    return pending_h23().schedule;
}

void banner_end_message_record(int update_type) {
    pending_h23().ended.push_back(update_type);
}
