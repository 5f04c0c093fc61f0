// The client's sound player: the built-in WAVE sounds (Qt resources under
// ":/sounds/<NAME>.wav") and WAVE files, played on the GUI thread without
// waiting for them.
#pragma once

#include "platform/sound.h"

class QtSoundPlayer : public platform::SoundPlayer {
  public:
    bool play_named(std::string_view name) override;
    bool play_file(std::string_view path) override;
    bool play_queued_file(std::string_view path, bool interrupt) override;
};

// Whether a built-in sound of that name exists.
bool sound_resource_exists(std::string_view name);
