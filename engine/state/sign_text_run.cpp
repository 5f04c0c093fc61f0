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
    std::size_t at = 0;
    while (at < g_seen.size() && g_seen[at].encode != encode) ++at;
    if (at == g_seen.size()) g_seen.push_back(Seen{encode, 0});
    // Counted before each call, and found by its place rather than held: a
    // sequence is never handed to the same encoder twice.
    while (g_seen[at].count < g_run.size()) {
        const std::size_t next = g_seen[at].count++;
        encode(g_run[next]);
    }
}

void sign_text_run_encode_family(const SignFamily* family) {
    if (family) sign_text_run_encode(family->encode);
}

void sign_text_run_encode_all() {
    for (const SignFamily& family : sign_families()) sign_text_run_encode(family.encode);
}
