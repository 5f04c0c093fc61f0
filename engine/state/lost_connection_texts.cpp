// The lost-connection texts of the sign families (see lost_connection_texts.h).
#include "engine/state/lost_connection_texts.h"

#include <cstdlib>

#include "devices/type_predicates.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

constexpr int kTextMax = 6000;

char* g_lost_text[kLostFamilyCount] = {};

}  // namespace

void banner_set_lost_connection_text(int family, const char* text) {
    if (family < 0 || family >= kLostFamilyCount) return;
    std::free(g_lost_text[family]);
    g_lost_text[family] = nullptr;
    if (!text || !text[0]) return;
    auto* block = static_cast<char*>(std::calloc(kTextMax, 1));
    if (!block) return;
    string_copy_max(block, text, kTextMax);
    g_lost_text[family] = block;
}

int banner_keep_lost_connection_text(int kind, const char* text) {
    struct FamilyRow {
        int (*is)(int kind);
        int family;
    };
    static constexpr FamilyRow kFamilies[] = {
        {TypeIsBetaBrite, kLostBetaBrite},     {TypeIsAlphaSign, kLostAlpha},
        {TypeIsTickerDisplay, kLostTicker},    {TypeIsPhoenix, kLostPhoenix},
        {TypeIsPhoenix5010, kLostPhoenix5010}, {TypeIsColorCell, kLostColorCell},
    };
    for (const FamilyRow& row : kFamilies) {
        if (!row.is(kind)) continue;
        // The first text the server sent for the family stays until the
        // device list goes.
        if (g_lost_text[row.family]) return row.family;
        auto* block = static_cast<char*>(std::calloc(kTextMax, 1));
        if (!block) {
            log_printf(3, 1, "", "CLIENT_LOST_CONNECT message no memory allocated");
            return row.family;
        }
        string_copy_max(block, text ? text : "", kTextMax);
        g_lost_text[row.family] = block;
        return row.family;
    }
    return -1;
}

const char* banner_lost_connection_text(int family) {
    return family >= 0 && family < kLostFamilyCount ? g_lost_text[family] : nullptr;
}

void banner_free_lost_connection_texts() {
    for (char*& t : g_lost_text) {
        std::free(t);
        t = nullptr;
    }
}
