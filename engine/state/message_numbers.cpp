// The message numbers (see message_numbers.h).
#include "engine/state/message_numbers.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "engine/state/node_state.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

// When each number was freed (dtsec); 0 while it is in use.
std::array<int32_t, 1000> g_number_freed = [] {
    std::array<int32_t, 1000> a{};
    a.fill(1);
    return a;
}();

// Stores the number as the message's "#msgnum" variable: the stream record
// of the message's record number, rewritten when it exists.
void store_msgnum_variable(long message_record, const char* number) {
    _forw* f = db_forw_record();
    if (!f) return;
    char stream[12], name[20];
    std::snprintf(stream, sizeof stream, "%11ld", message_record);
    string_copy_pad(name, "#msgnum", int(sizeof name));
    std::memset(f, 0, sizeof *f);
    std::memcpy(f->res_id, db_system_code, sizeof f->res_id);
    std::memcpy(f->dfw_stream, stream, sizeof stream);
    std::memcpy(f->dfw_name, name, sizeof name);
    db_forw_setkey(0);
    const bool found = db_forw_find() > 0 && std::memcmp(f->res_id, db_system_code, 4) == 0 &&
                       std::memcmp(f->dfw_stream, stream, sizeof stream) == 0 &&
                       std::memcmp(f->dfw_name, name, sizeof name) == 0;
    if (!found) {
        std::memset(f, 0, sizeof *f);
        std::memcpy(f->res_id, db_system_code, sizeof f->res_id);
        std::memcpy(f->dfw_stream, stream, sizeof stream);
        std::memcpy(f->dfw_name, name, sizeof name);
    }
    string_copy_pad(f->dfw_value, number, int(sizeof f->dfw_value));
    const int r = found ? db_forw_write() : db_forw_add();
    if (r < 0)
        log_printf(3, 1, "", "---> ERROR %d %s #msgnum RECORD %ld", db_engine_error,
                   found ? "write()" : "add()", message_record);
}

long now_dtsec() {
    char text[12];
    datetime_now_dtsec(text);
    return std::atol(text);
}

}  // namespace

void find_message_number(char* number, char* padded, int free_flag) {
    const long now = now_dtsec();
    if (free_flag) {
        const long n = number ? std::atol(number) : -1;
        if (n < 0 || n > 999) {
            log_printf(3, 1, "", "find_message_number() invalid number to free '%s'.",
                       number ? number : "");
            return;
        }
        g_number_freed[size_t(n)] = int32_t(now);
        return;
    }
    const long delay = long(banner_message_reuse) * 60;
    int chosen = 0;
    for (int n = 1; n <= 999; ++n) {
        const int32_t freed = g_number_freed[size_t(n)];
        if (freed == 0) continue;
        if (freed + delay < now) {
            chosen = n;
            break;
        }
        if (chosen == 0 || freed < g_number_freed[size_t(chosen)]) chosen = n;
    }
    if (chosen == 0) {
        if (number) number[0] = '\0';
        if (padded) string_copy_max(padded, "      ", 7);
        log_printf(3, 1, "", "---> ERROR find_message_number() all numbers in use");
        return;
    }
    if (number) std::snprintf(number, 12, "%d", chosen);
    if (padded) std::snprintf(padded, 7, "%6d", chosen);
    g_number_freed[size_t(chosen)] = 0;
}

void banner_message_number_take(int number) {
    if (number >= 1 && number <= 999) g_number_freed[size_t(number)] = 0;
}

void banner_message_numbers_reset() {
    g_number_freed.fill(1);
}

int message_number_assign(char* text, bool launching) {
    _bann* b = db_bann_record();
    if (text) text[0] = 0;
    if (!b) return 1;
    char number[24] = "";
    const long kept = std::atol(field_text(b->dbn_number, kCutNone).c_str());
    if (kept > 0) {
        std::snprintf(number, sizeof number, "%ld", kept);
        if (text) string_copy_max(text, number, 12);
        if (launching) banner_message_number_take(int(kept));
        return 0;
    }
    char padded[7] = "";
    find_message_number(number, padded, 0);
    const long record = db_bann_getcur();
    store_msgnum_variable(record, number);
    if (text) string_copy_max(text, number, 12);
    // The number alone goes into the stored record: the buffer may hold what
    // the caller made of the message for one text (a page's own lines),
    // which is not the message's.
    const _bann held = *b;
    bool written = record > 0 && db_bann_setcur(int(record)) == record;
    if (written) {
        std::memcpy(b->dbn_number, padded, sizeof b->dbn_number);
        written = db_bann_write() >= 0;
    }
    *b = held;
    std::memcpy(b->dbn_number, padded, sizeof b->dbn_number);
    if (!written) {
        log_printf(3, 1, "", "---> ERROR %d write() ASSIGN_MESSAGE_NUMBER RECORD %ld",
                   db_engine_error, record);
        return 1;
    }
    return 0;
}

void banner_release_message_number() {
    _bann* b = db_bann_record();
    if (!b) return;
    char text[sizeof b->dbn_number + 1] = {};
    std::memcpy(text, b->dbn_number, sizeof b->dbn_number);
    if (std::atol(text) <= 0) return;
    if (b->dbn_opt_1220[0] == 0) b->dbn_opt_1220[0] = 1;
    find_message_number(text, nullptr, 1);
}
