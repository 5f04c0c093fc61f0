// The process's one sound player and the recording sink of the tests (see
// sound.h). Without a player every request fails quietly.
#include "platform/sound.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<SoundPlayer*> g_player{nullptr};
}

void sound_set_player(SoundPlayer* player) {
    g_player.store(player);
}

SoundPlayer* sound_player() {
    return g_player.load();
}

bool sound_play_named(std::string_view name) {
    SoundPlayer* p = g_player.load();
    return p && !name.empty() && p->play_named(name);
}

bool sound_play_file(std::string_view path) {
    SoundPlayer* p = g_player.load();
    return p && !path.empty() && p->play_file(path);
}

bool sound_play_queued_file(std::string_view path, bool interrupt) {
    SoundPlayer* p = g_player.load();
    return p && !path.empty() && p->play_queued_file(path, interrupt);
}

bool RecordingSoundSink::play_named(std::string_view name) {
    std::lock_guard<std::mutex> g(lock_);
    played_.push_back("name:" + std::string(name));
    return ok_;
}

bool RecordingSoundSink::play_file(std::string_view path) {
    std::lock_guard<std::mutex> g(lock_);
    played_.push_back("file:" + std::string(path));
    return ok_;
}

bool RecordingSoundSink::play_queued_file(std::string_view path, bool interrupt) {
    std::lock_guard<std::mutex> g(lock_);
    if (!interrupt && busy_) return false;
    played_.push_back((interrupt ? "interrupt:" : "queued:") + std::string(path));
    return ok_;
}

std::vector<std::string> RecordingSoundSink::played() const {
    std::lock_guard<std::mutex> g(lock_);
    return played_;
}

void RecordingSoundSink::clear() {
    std::lock_guard<std::mutex> g(lock_);
    played_.clear();
}

void RecordingSoundSink::set_result(bool ok) {
    std::lock_guard<std::mutex> g(lock_);
    ok_ = ok;
}

void RecordingSoundSink::set_busy(bool busy) {
    std::lock_guard<std::mutex> g(lock_);
    busy_ = busy;
}

}  // namespace platform
