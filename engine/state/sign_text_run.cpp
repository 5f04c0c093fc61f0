// The kept sequences of the current formatting (see sign_text_run.h).
#include "engine/state/sign_text_run.h"

#include <cstddef>
#include <vector>

#include "engine/state/device_drivers.h"

namespace {

// The run's sequences from its Begin on.
std::vector<SignTextItems> g_run;
// Each encoder that has had a part of the run, and how many of its
// sequences; an encoder not listed has had none.
struct Seen {
    SignTextEncoder encode;
    std::size_t count;
};
std::vector<Seen> g_seen;

bool starts_run(const SignTextItems& items) {
    return !items.empty() && items.front().kind == SignItem::Begin && !items.front().flag;
}

}  // namespace

void sign_text_run_add(const SignTextItems& items) {
    if (starts_run(items)) {
        g_run.clear();
        g_seen.clear();
    }
    g_run.push_back(items);
}

void sign_text_run_encode(SignTextEncoder encode) {
    if (!encode) return;
    Seen* seen = nullptr;
    for (Seen& s : g_seen)
        if (s.encode == encode) seen = &s;
    if (!seen) seen = &g_seen.emplace_back(Seen{encode, 0});
    // Counted before each call: an encoder hands on nothing of its own, but
    // the count stays right whatever it calls.
    while (seen->count < g_run.size()) encode(g_run[seen->count++]);
}

void sign_text_run_encode_family(const SignFamily* family) {
    if (family) sign_text_run_encode(family->encode);
}

void sign_text_run_encode_all() {
    for (const SignFamily& family : sign_families()) sign_text_run_encode(family.encode);
}
