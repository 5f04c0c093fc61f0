// The lost-server notices of the sign family rows (see lost_connection_texts.h).
#include "engine/state/lost_connection_texts.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "devices/type_predicates.h"
#include "engine/state/device_drivers.h"

namespace {

// A text holds what the server's 6000-byte field holds with its NUL.
constexpr size_t kTextMax = 5999;

// The rows' texts, by the row's kind predicate.
std::vector<std::pair<KindPredicate, std::string>> g_texts;

std::string* text_of(KindPredicate is) {
    for (auto& [row, text] : g_texts)
        if (row == is) return &text;
    return nullptr;
}

}  // namespace

void banner_set_lost_connection_text(const SignFamily* family, const char* text) {
    if (!family || !family->is) return;
    for (auto it = g_texts.begin(); it != g_texts.end(); ++it)
        if (it->first == family->is) {
            g_texts.erase(it);
            break;
        }
    if (text && text[0]) g_texts.emplace_back(family->is, std::string(text, strnlen(text, kTextMax)));
}

int banner_keep_lost_connection_text(int kind, const char* text) {
    const int notice_class = LostNoticeClassOf(kind);
    if (notice_class < 0) return -1;
    // Every row that is the family of a kind of the class: a kind's family
    // is the first row that takes it.
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k) {
        if (LostNoticeClassOf(k) != notice_class) continue;
        const SignFamily* family = sign_family_of(k);
        // The first text the server sent for the family stays until the
        // device list goes.
        if (family && !text_of(family->is)) banner_set_lost_connection_text(family, text);
    }
    return notice_class;
}

const char* banner_lost_connection_text(const SignFamily* family) {
    const std::string* text = family && family->is ? text_of(family->is) : nullptr;
    return text ? text->c_str() : nullptr;
}

void banner_free_lost_connection_texts() {
    g_texts.clear();
}
