// The message numbers (see message_numbers.h).
#include "engine/state/message_numbers.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/tables/messages/bann.h"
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

void banner_release_message_number() {
    _bann* b = db_bann_record();
    if (!b) return;
    char text[sizeof b->dbn_number + 1] = {};
    std::memcpy(text, b->dbn_number, sizeof b->dbn_number);
    if (std::atol(text) <= 0) return;
    if (b->dbn_opt_1220[0] == 0) b->dbn_opt_1220[0] = 1;
    find_message_number(text, nullptr, 1);
}
