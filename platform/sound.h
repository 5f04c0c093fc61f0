// Sound output: one player for the whole process, chosen at start-up.
//
// The desktop installs a player that plays through the sound system; tests
// install a RecordingSoundSink and look at what would have been played. With
// no player installed every request fails quietly (nothing to play on).
// Both requests start the sound and return at once; they never wait for it.
//
// Threads: any. The player is installed on the GUI thread at start-up and
// published through an atomic pointer; the banner thread's sound queue plays
// through it.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // A sound built into the program ("APP_LOCKDOWN", "PAGERTONE", ...).
    virtual bool play_named(std::string_view name) = 0;
    // A WAVE file of the file system.
    virtual bool play_file(std::string_view path) = 0;
    // A queued alert file (the node loop's sound queue): with `interrupt` it
    // cuts off the queued file still playing; without, it starts only when no
    // queued file is playing and answers false otherwise. A player that cannot
    // tell plays it like any file.
    virtual bool play_queued_file(std::string_view path, bool interrupt) { return play_file(path); }
};

// The player in use (not owned); null removes it.
void sound_set_player(SoundPlayer* player);
SoundPlayer* sound_player();

// Asynchronous requests to the player in use; false when there is none or it refused.
bool sound_play_named(std::string_view name);
bool sound_play_file(std::string_view path);
bool sound_play_queued_file(std::string_view path, bool interrupt);

// A player that only records what it was asked to play, as "name:<name>" and
// "file:<path>" entries, in order. Safe to use from several threads.
class RecordingSoundSink : public SoundPlayer {
  public:
    bool play_named(std::string_view name) override;
    bool play_file(std::string_view path) override;
    // Recorded as "queued:<path>" or "interrupt:<path>"; a queued file is
    // refused while set_busy(true) says a queued file still plays.
    bool play_queued_file(std::string_view path, bool interrupt) override;
    std::vector<std::string> played() const;
    void clear();
    // What the next requests answer (true at start).
    void set_result(bool ok);
    void set_busy(bool busy);

  private:
    mutable std::mutex lock_;
    std::vector<std::string> played_;
    bool ok_ = true;
    bool busy_ = false;
};

}  // namespace platform
