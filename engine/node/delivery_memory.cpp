// The node's memory of the work-queue records it has acted on (see
// delivery_memory.h). A small ring: a repeat comes right after a reconnect,
// so the last few hundred records are all that can come again.
#include "engine/node/delivery_memory.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "database/records/wtc_record.h"

namespace {

struct Taken {
    long recno = 0;
    uint64_t digest = 0;
};

constexpr size_t kRemembered = 256;

std::mutex memory_mutex;
std::array<Taken, kRemembered> ring;
size_t next_slot = 0;

// FNV-1a over the fields that a second delivery of the same record repeats
// byte for byte: the queue's time stamp, the command, its addressing and
// the message text. The fields each delivery stamps anew (the session's
// process texts, the system code) stay out.
uint64_t digest_of(const _wtc& w) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    mix(w.dwc_dtsec, sizeof w.dwc_dtsec);
    mix(w.dwc_rec_type, sizeof w.dwc_rec_type);
    mix(w.dwc_msg_source, sizeof w.dwc_msg_source);
    mix(w.dwc_priority, sizeof w.dwc_priority);
    mix(&w.dwc_hard_recno, sizeof w.dwc_hard_recno);
    mix(&w.dwc_record_num, sizeof w.dwc_record_num);
    mix(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer));
    return h;
}

}  // namespace

bool delivery_repeat(long recno, const _wtc& record) {
    // A keep-alive is no queued record: every one of them is news.
    if (recno <= 0 || std::memcmp(record.dwc_rec_type, "BK", 2) == 0) return false;
    const Taken now{recno, digest_of(record)};
    std::lock_guard<std::mutex> lock(memory_mutex);
    for (const Taken& t : ring)
        if (t.recno == now.recno && t.digest == now.digest) return true;
    ring[next_slot] = now;
    next_slot = (next_slot + 1) % kRemembered;
    return false;
}

void delivery_forget(const _wtc& record) {
    const uint64_t digest = digest_of(record);
    std::lock_guard<std::mutex> lock(memory_mutex);
    for (Taken& t : ring)
        if (t.recno > 0 && t.digest == digest) t = Taken{};
}

void delivery_memory_reset() {
    std::lock_guard<std::mutex> lock(memory_mutex);
    ring.fill({});
    next_slot = 0;
}
