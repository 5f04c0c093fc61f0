// The sound seam: requests go to the installed player; without one they fail.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sound.h"

namespace {

TEST(Sound, RequestsReachTheInstalledPlayerInOrder) {
    platform::RecordingSoundSink sink;
    EXPECT_FALSE(platform::sound_play_named("APP_LOCKDOWN"));  // no player yet
    platform::sound_set_player(&sink);
    EXPECT_TRUE(platform::sound_play_named("APP_LOCKDOWN"));
    EXPECT_TRUE(platform::sound_play_file("/home/tollgar/tone3.wav"));
    EXPECT_FALSE(platform::sound_play_named(""));
    sink.set_result(false);
    EXPECT_FALSE(platform::sound_play_named("PAGERTONE"));
    EXPECT_EQ(sink.played(), (std::vector<std::string>{"name:APP_LOCKDOWN",
                                                       "file:/home/tollgar/tone3.wav",
                                                       "name:PAGERTONE"}));
    sink.clear();
    std::thread t([] { platform::sound_play_named("SPEAKERTONE1"); });
    t.join();
    EXPECT_EQ(sink.played(), std::vector<std::string>{"name:SPEAKERTONE1"});
    platform::sound_set_player(nullptr);
    EXPECT_FALSE(platform::sound_play_file("x.wav"));
}

}  // namespace
