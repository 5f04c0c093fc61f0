// The node commands' own routines: the sound queue, the virtual device's line
// table, the sign letters, message numbers, and the announcement transfer on
// a loopback link.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/display_command.h"
#include "engine/media/announcements.h"
#include "engine/media/sound_queue.h"
#include "engine/state/message_numbers.h"
#include "engine/text/sign_codes.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/sound.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/node_fixture.h"
#include "tests/support/scripted_peer.h"

namespace {

using enginetest::logged;

class SoundQueue : public enginetest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        BannerClearSoundQueue();
        sound_interrupt_flag = 0;
        platform::sound_set_player(&sink_);
    }
    void TearDown() override {
        platform::sound_set_player(nullptr);
        BannerClearSoundQueue();
        EngineTest::TearDown();
    }
    platform::RecordingSoundSink sink_;
};

// Where a new sound goes, by the priorities already queued: the first free
// entry, or cutting in before the first entry of lower priority (that entry
// taken, every later one emptied, the interrupt flag set and logged); a full
// queue without a lower entry drops it. A sound that cut in plays at once
// as an interrupting play.
TEST_F(SoundQueue, PriorityDecidesWhereASoundGoes) {
    struct Case {
        const char* what;
        std::vector<int> queued;  // priorities in the queue, from entry 0
        int priority;             // of the new sound
        int entry;                // where it goes; -1 dropped
        int kept;                 // entries holding a sound afterwards
        bool cuts_in;
    };
    std::vector<int> full_of_nines(kSoundQueueSize, 9), nine_eight_seven;
    for (int i = 0; i < kSoundQueueSize; ++i) nine_eight_seven.push_back(9 - i / 9);
    const Case cases[] = {
        {"an empty queue", {}, 3, 0, 1, false},
        {"equal priority: the next free entry", {3}, 3, 1, 2, false},
        {"lower priority: the next free entry", {3, 3}, 2, 2, 3, false},
        {"higher priority cuts in and empties the rest", {3, 3, 2}, 5, 0, 1, true},
        {"it cuts in at the first lower entry", {9, 5, 3, 3}, 4, 2, 3, true},
        {"the 27th sound of equal priority is dropped", full_of_nines, 9, -1, 26, false},
        {"the 27th sound of no higher priority is dropped", nine_eight_seven, 7, -1, 26, false},
        {"a full queue still lets a higher sound cut in", nine_eight_seven, 8, 18, 19, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BannerClearSoundQueue();
        sound_interrupt_flag = 0;
        for (size_t i = 0; i < c.queued.size(); ++i) {
            const std::string name = "/q" + std::to_string(i) + ".wav";
            ASSERT_EQ(sound_queue_add(name.c_str(), c.queued[i], 1, int(i), 0), int(i));
        }
        const int cut_ins = enginetest::count_logged("High priority message interrupting");
        const sound_queue_entry last = sound_queue[kSoundQueueSize - 1];

        EXPECT_EQ(sound_queue_add("/new.wav", c.priority, 1, 99, 7), c.entry);
        int kept = 0;
        for (const sound_queue_entry& e : sound_queue) kept += e.file_name[0] != '\0';
        EXPECT_EQ(kept, c.kept);
        for (int i = 0; i < c.entry; ++i)
            EXPECT_EQ(sound_queue[i].priority, c.queued[size_t(i)]) << i;  // ahead: untouched
        if (c.entry >= 0) {
            EXPECT_STREQ(sound_queue[c.entry].file_name, "/new.wav");
            EXPECT_EQ(sound_queue[c.entry].priority, c.priority);
            EXPECT_EQ(sound_queue[c.entry].zone, 7);
        } else {
            for (const sound_queue_entry& e : sound_queue) EXPECT_STRNE(e.file_name, "/new.wav");
            EXPECT_STREQ(sound_queue[kSoundQueueSize - 1].file_name, last.file_name);
        }
        EXPECT_EQ(sound_interrupt_flag, c.cuts_in ? 1 : 0);
        EXPECT_EQ(enginetest::count_logged("High priority message interrupting") - cut_ins,
                  c.cuts_in ? 1 : 0);
        if (c.cuts_in && c.entry == 0) {
            sound_queue_play_step(1);
            EXPECT_EQ(sink_.played().back(), "interrupt:/new.wav");
            EXPECT_EQ(sound_interrupt_flag, 0);
        }
    }
}

TEST_F(SoundQueue, LaterSoundsPlayOnceTheFirstHasUsedItsPlays) {
    // Files that exist: a refused file that cannot be read is dropped.
    const std::string first = root.file("first.wav"), second = root.file("second.wav");
    root.write("first.wav", "RIFF");
    root.write("second.wav", "RIFF");
    sound_queue_add(first.c_str(), 1, 2, 1, 0);
    sound_queue_add(second.c_str(), 1, 1, 2, 0);
    sound_queue_play_step(1);  // first play of the first sound
    sink_.set_busy(true);
    sound_queue_play_step(1);  // still playing: nothing starts, nothing is lost
    EXPECT_EQ(sound_queue[0].plays, 1);
    sink_.set_busy(false);
    sound_queue_play_step(1);  // its last play; the second moves up
    EXPECT_EQ(sound_queue[0].file_name, second);
    sound_queue_play_step(1);
    EXPECT_EQ(sink_.played(),
              (std::vector<std::string>{"queued:" + first, "queued:" + first, "queued:" + second}));
    EXPECT_FALSE(sound_queue_playing());
    EXPECT_EQ(sound_queue[0].file_name[0], '\0');
}

TEST_F(SoundQueue, AFailedInterruptingPlayIsDroppedAndClearEmptiesAll) {
    sound_queue_add("/gone.wav", 1, 3, 1, 0);
    sound_queue_add("/next.wav", 1, 1, 2, 0);
    sound_interrupt_flag = 1;
    sink_.set_result(false);
    sound_queue_play_step(1);
    EXPECT_TRUE(logged("Error playing sound /gone.wav"));
    EXPECT_STREQ(sound_queue[0].file_name, "/next.wav");
    BannerClearSoundQueue();
    for (const auto& e : sound_queue) EXPECT_EQ(e.file_name[0], '\0');
}

using enginetest::VirtualDevice;

TEST_F(VirtualDevice, SignLettersOutsideTheLineTableAreLeftOut) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"12O", "12O"}, Case{"0", "0"}, Case{"A", "A"}, Case{"1~b", "1"},
                          Case{"/1", "1"}, Case{"M", "M"}}) {
        char letters[32];
        std::strcpy(letters, c.in);
        banner_filter_sign_letters(letters);
        EXPECT_STREQ(letters, c.out) << c.in;
    }
    EXPECT_TRUE(logged("Slot letter 126 ignored"));
    char sequence[32] = "ABAB[C";
    device_->slot_count = 26;  // the letter after the last slot is '['
    BannerStripSlotLetters(device_, sequence);
    EXPECT_STREQ(sequence, "ABABC");
    EXPECT_EQ(BannerColorValue(1, 65280, 255), 65280);
    EXPECT_EQ(BannerColorValue(1, 12345, 255), 255);
}

TEST_F(VirtualDevice, MessageNumbersAreHandedOutAndFreed) {
    banner_message_numbers_reset();
    char number[12], padded[7];
    find_message_number(number, padded, 0);
    EXPECT_STREQ(number, "1");
    EXPECT_STREQ(padded, "     1");
    find_message_number(number, padded, 0);
    EXPECT_STREQ(number, "2");
    find_message_number(const_cast<char*>("1000"), nullptr, 1);
    EXPECT_TRUE(logged("find_message_number() invalid number to free '1000'."));
    for (int i = 3; i <= 999; ++i) find_message_number(number, padded, 0);
    find_message_number(number, padded, 0);
    EXPECT_STREQ(number, "");
    EXPECT_STREQ(padded, "      ");
    EXPECT_TRUE(logged("---> ERROR find_message_number() all numbers in use"));
    find_message_number(const_cast<char*>("7"), nullptr, 1);
    find_message_number(number, padded, 0);
    EXPECT_STREQ(number, "7");
    banner_message_numbers_reset();
}

// The announcement transfer read from a loopback link.
class Announcement : public enginetest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::clock_use_real();
        for (int i = 0; i <= 8; ++i) platform::event_reset(GetBannerEvent(i));
        talvik_compression = 2;
        talvik_recv_timeout = 3;
        platform::sound_set_player(&sink_);
    }
    void TearDown() override {
        talvik_client_disconnect();
        talvik_link_mode = 0;
        talvik_recv_timeout = 120;
        platform::sound_set_player(nullptr);
        EngineTest::TearDown();
    }
    void connect(testsupport::ScriptedPeer& peer) {
        long pid = -1, wpid = -1;
        char clock_text[12] = "";
        nodetest::connect_client(peer, &pid, &wpid, clock_text);
    }
    static std::string chunk(int pid, int seq, const std::string& data) {
        return "<CHUNK PID=" + std::to_string(pid) + " SEQ=" + std::to_string(seq) +
               " LENGTH=" + std::to_string(data.size()) + ">" + data;
    }
    std::string home_file(const std::string& name) {
        return std::string(get_home_directory(nullptr, 0)) + "/" + name;
    }
    platform::RecordingSoundSink sink_;
};

TEST_F(Announcement, AFileSentInChunksArrivesWhole) {
    const std::string part1(1024, 'a'), part2 = "tail";
    testsupport::ScriptedPeer peer;
    peer.handshake();
    peer.send_raw("noise before><TGANNOUNCE FILENAME=alarm.wav TYPE=AUDIO PID=7>" +
                  chunk(7, 1, part1) + chunk(7, 3, part2) + chunk(7, 0, ""));
    connect(peer);
    char name[200] = "";
    EXPECT_EQ(RecvFileFromPort(-1, 0, name, int(sizeof name)), 0);
    EXPECT_EQ(std::string(name), home_file("alarm.wav"));
    EXPECT_EQ(root.read(name + root.path().size() + 1), part1 + part2);
    EXPECT_TRUE(logged("RecvFileFromPort() received file '"));
    EXPECT_EQ(tio_link_failed(), 0);
}

TEST_F(Announcement, PlayPlaysAFileAlreadyThere) {
    testsupport::ScriptedPeer peer;
    peer.handshake();
    peer.send_raw("<TGANNOUNCE FILENAME='tone3.wav' TYPE=PLAY PID=1>");
    connect(peer);
    EXPECT_EQ(RecvFileFromPort(-1, 0, nullptr, 0), 0);
    EXPECT_EQ(sink_.played(), std::vector<std::string>{"file:" + home_file("tone3.wav")});
}

TEST_F(Announcement, NamesWithSeparatorsOrDotsAreRefusedAndTheLinkStaysInStep) {
    for (const char* bad : {"../evil.wav", "sub/evil.wav", "..", "a\\b.wav"}) {
        SCOPED_TRACE(bad);
        testsupport::ScriptedPeer peer;
        peer.handshake();
        peer.send_raw(std::string("<TGANNOUNCE FILENAME=\"") + bad + "\" TYPE=AUDIO PID=2>" +
                      chunk(2, 1, "data") + chunk(2, 0, "") +
                      "<TGANNOUNCE FILENAME=ok.wav TYPE=AUDIO PID=3>" + chunk(3, 0, ""));
        connect(peer);
        char name[200] = "";
        EXPECT_EQ(RecvFileFromPort(-1, 0, name, int(sizeof name)), -1);
        EXPECT_STREQ(name, "");
        EXPECT_TRUE(logged("RecvFileFromPort() refused file name"));
        // The refused file's chunks were read: the next transfer starts clean.
        EXPECT_EQ(RecvFileFromPort(-1, 0, name, int(sizeof name)), 0);
        EXPECT_EQ(std::string(name), home_file("ok.wav"));
        talvik_client_disconnect();
    }
}

// The caller's buffer for the received file's path is too small for it: the
// transfer is refused as a path too long is, never answered with a cut path
// that names another file, and the next transfer reads cleanly.
TEST_F(Announcement, APathLongerThanTheCallersBufferIsRefusedNotCut) {
    const std::string name = "a-name-longer-than-the-room-left.wav";
    const int room = int(home_file(name).size());  // one short of the path and its NUL
    testsupport::ScriptedPeer peer;
    peer.handshake();
    peer.send_raw("<TGANNOUNCE FILENAME=" + name + " TYPE=AUDIO PID=5>" + chunk(5, 1, "data") +
                  chunk(5, 0, "") + "<TGANNOUNCE FILENAME=ok.wav TYPE=AUDIO PID=6>" +
                  chunk(6, 1, "fine") + chunk(6, 0, ""));
    connect(peer);
    std::vector<char> buffer(size_t(room) + 8, 'x');
    EXPECT_EQ(RecvFileFromPort(-1, 0, buffer.data(), room), -1);
    EXPECT_EQ(buffer[0], 'x');  // nothing named
    EXPECT_TRUE(logged("RecvFileFromPort() path too long for '" + name + "'"));
    EXPECT_FALSE(std::filesystem::exists(home_file(name)));
    EXPECT_EQ(tio_link_failed(), 0);
    char fits[200] = "";
    EXPECT_EQ(RecvFileFromPort(-1, 0, fits, int(sizeof fits)), 0);
    EXPECT_EQ(std::string(fits), home_file("ok.wav"));
    EXPECT_EQ(root.read(fits + root.path().size() + 1), "fine");
}

// The disk cannot hold the whole file (here a file-size limit of the
// process stands for a full disk): the part written is not kept and the
// transfer is not answered as received, so no sound is queued or played cut
// short; the rest is read, and the next transfer arrives whole.
TEST_F(Announcement, AFileTheDiskCannotHoldWholeIsNotKept) {
    const std::string chunk_data(1024, 'w');
    testsupport::ScriptedPeer peer;
    peer.handshake();
    peer.send_raw("<TGANNOUNCE FILENAME=evacuate.wav TYPE=AUDIO PID=8>" + chunk(8, 1, chunk_data) +
                  chunk(8, 2, chunk_data) + chunk(8, 3, chunk_data) + chunk(8, 0, "") +
                  "<TGANNOUNCE FILENAME=ok.wav TYPE=AUDIO PID=9>" + chunk(9, 1, "fine") +
                  chunk(9, 0, ""));
    connect(peer);
    struct rlimit kept {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    const sighandler_t kept_signal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = kept;
    small.rlim_cur = 1500;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    char name[200] = "";
    const int r = RecvFileFromPort(-1, 0, name, int(sizeof name));
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, kept_signal);
    EXPECT_EQ(r, -1);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(std::filesystem::exists(home_file("evacuate.wav")));
    EXPECT_EQ(tio_link_failed(), 0);
    EXPECT_EQ(RecvFileFromPort(-1, 0, name, int(sizeof name)), 0);
    EXPECT_EQ(std::string(name), home_file("ok.wav"));
    EXPECT_EQ(root.read(name + root.path().size() + 1), "fine");
}

TEST_F(Announcement, AChunkOrHeaderOutsideTheFormatFailsTheTransfer) {
    for (const std::string& bytes :
         {std::string("<TGANNOUNCE FILENAME=big.wav TYPE=AUDIO PID=4><CHUNK PID=4 SEQ=1 "
                      "LENGTH=2000>") +
              std::string(2000, 'z'),
          std::string("<TGANNOUNCE FILENAME=big.wav TYPE=AUDIO PID=4 ") + std::string(1100, 'h') +
              ">",
          // A sequence number past the largest one read: no chunk can follow it.
          std::string("<TGANNOUNCE FILENAME=big.wav TYPE=AUDIO PID=4>") +
              "<CHUNK PID=4 SEQ=" + std::string(40, '9') + " LENGTH=1>a" + chunk(4, 0, "")}) {
        testsupport::ScriptedPeer peer;
        peer.handshake();
        peer.send_raw(bytes);
        connect(peer);
        EXPECT_EQ(RecvFileFromPort(-1, 0, nullptr, 0), -1);
        EXPECT_EQ(tio_link_failed(), 1);  // the framing is lost: the link is rebuilt
        EXPECT_TRUE(logged("transfer refused"));
        talvik_client_disconnect();
    }
}

}  // namespace
