// Delivery to a node's devices: what send_to_banner_node queues in the work
// queue for each route and kind, on local tables, with the programs it would
// start recorded instead of run.
#include "engine/sign/node_delivery.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/link/scrambler.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/hardware_list.h"
#include "engine/paging/driver_files.h"
#include "engine/paging/page_delivery.h"
#include "engine/paging/page_texts.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "foundation/system.h"
#include "messages/record_accessors.h"
#include "platform/paths.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/recording_spawner.h"
#include "tests/support/stand_in_process.h"

namespace {

using devicetest::put;
using devicetest::record;
using enginetest::logged;

std::string body(const _wtc& w) {
    return std::string(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer));
}
std::string field(const char* f, size_t n) {
    std::string s(f, strnlen(f, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class NodeDelivery : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        node_delivery_reset();
        std::memset(db_bann_record(), 0, sizeof(_bann));
        // Ticker displays are encrypted: their texts go scrambled.
        scrambler_register_system();
    }
    void TearDown() override {
        banner_decommission_all = 0;
        banner_config = BannerConfig{};
        DeviceTest::TearDown();
    }
    // A device of another node whose client is active; with a hardware
    // record in the table for the routes that read it.
    _hardware* device(const char* kind, int route, const char* id = "DEV1",
                      void (*edit)(_hard&) = nullptr) {
        _hard rec = record(kind, "ROOM202", id);
        put(rec.pager_id, sizeof rec.pager_id, "1234");
        put(rec.pager_phone, sizeof rec.pager_phone, "5551234");
        rec.char_limit = 20;
        rec.page_sound = 1;
        rec.page_zone = 2;
        rec.page_message_type = 3;
        if (edit) edit(rec);
        *db_hard_record() = rec;
        EXPECT_GE(db_hard_add(), 0);
        const int number = db_hard_getcur();
        _hardware* d = add(rec, number);
        d->device_route = uint32_t(route);
        d->client_connected = 1;
        d->client_pid = 99;
        d->banner_pid = 4242;
        return d;
    }
};

TEST_F(NodeDelivery, AnAcuOnRoute2GetsItsPagesAsOftenAsTheRepeatCountSays) {
    struct Row {
        const char* repeat;
        size_t requests;
    };
    for (const Row& r : {Row{"3", 3}, Row{"0", 0}}) {
        SCOPED_TRACE(r.repeat);
        configure(std::string("ACU_MESSAGE_REPEAT ") + r.repeat + "\n");
        node_delivery_reset();
        const size_t before = queued("VP").size();
        _hardware* d = device("ACU       ", 2, r.repeat);
        send_to_banner_node(d, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 4);
        const std::vector<_wtc> vp = queued("VP");
        ASSERT_EQ(vp.size() - before, r.requests);
        EXPECT_TRUE(logged(std::string("ACU REPEAT COUNT ") + r.repeat));
        for (size_t i = before; i < vp.size(); ++i) {
            // "7000" and 26 letters in pages of 20: 14 + marker, 7000 + 10 + marker, the rest.
            EXPECT_EQ(body(vp[i]), "7000ABCDEFGHIJ^0103~7000KLMNOPQRST^0203~7000UVWXYZ^0303~");
            EXPECT_EQ(field(vp[i].dwc_guon_table, 12), "1234");
            EXPECT_EQ(field(vp[i].dwc_data, 31), "5551234");
            EXPECT_EQ(vp[i].dwc_pid_or_pin, 302);
            EXPECT_EQ(vp[i].dwc_flag, 157);
            EXPECT_EQ(vp[i].dwc_undo_flag, 2);
            EXPECT_EQ(vp[i].dwc_expect_return, 20);  // the character limit
            EXPECT_EQ(vp[i].dwc_zone, 2);
            EXPECT_EQ(vp[i].dwc_record_num, d->record_number);
            EXPECT_EQ(field(vp[i].dwc_node_name, 16), "ROOM202");
        }
    }
}

TEST_F(NodeDelivery, PagedSignsGetTheControlBytesAndTheSpeakerFrameRule) {
    _hardware* d = device("BETA-BRITE", 2);
    send_to_banner_node(d, "HELLO", 0, 4);
    d->pending_sound = 15;
    d->sound_option = 1;
    send_to_banner_node(d, "HELLO", 0, 4);
    const std::vector<_wtc> vp = queued("VP");
    ASSERT_EQ(vp.size(), 2u);
    EXPECT_EQ(body(vp[0]), "7000\x01\x01\x01\x01\x01HELLO");
    EXPECT_EQ(body(vp[1]), "7712\x01\x01\x01\x01\x01HELLO");
}

TEST_F(NodeDelivery, TerminalServerAndDialOutRoutes) {
    configure("ACU_MESSAGE_REPEAT 2\n");
    _hardware* acu = device("ACU       ", 4, "ACU4");
    send_to_banner_node(acu, "HI", 0, 4);
    const std::vector<_wtc> sn = queued("SN");
    ASSERT_EQ(sn.size(), 2u);
    EXPECT_EQ(std::string(sn[0].dwc_msg_destin, 2), "SN");
    EXPECT_EQ(field(sn[0].dwc_guon_table, 12), "5551234");
    EXPECT_EQ(sn[0].dwc_flag, 20);
    EXPECT_EQ(sn[0].dwc_hard_recno, acu->record_number);

    _hardware* dial = device("BETA-BRITE", 3, "DIAL3");
    // Neither route queues anything here: neither is reported sent.
    EXPECT_EQ(send_to_banner_node(dial, "HI", 0, 4), -1);
    _hardware* epage = device("BETA-BRITE", 5, "EPAGE5");
    EXPECT_EQ(send_to_banner_node(epage, "HI", 0, 4), -1);
    EXPECT_TRUE(logged("send_to_banner_node() EPAGE5 unsupported"));
    EXPECT_EQ(queued("SN").size(), 2u);
    EXPECT_TRUE(queued("VB").empty());
    EXPECT_TRUE(queued("VP").empty());
}

// Nothing for an inactive or decommissioned device, nor when the work queue
// refuses the request: the answer says the node did not get it. What was
// queued is answered 0.
TEST_F(NodeDelivery, NothingForAnInactiveOrDecommissionedDevice) {
    _hardware* d = device("BETA-BRITE", 0);
    d->client_pid = 0;
    EXPECT_EQ(send_to_banner_node(d, "HI", 0, 4), -1);
    d->client_pid = 99;
    d->decommissioned = 1;
    EXPECT_EQ(send_to_banner_node(d, "HI", 0, 4), -1);
    EXPECT_TRUE(logged("send_to_banner_node() Decommissioned"));
    EXPECT_TRUE(queued("VB").empty());
    d->decommissioned = 0;
    _hardware* paged = device("BETA-BRITE", 2, "PAGED");
    isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1);
    EXPECT_EQ(send_to_banner_node(d, "HI", 0, 4), -1);
    isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1);
    EXPECT_EQ(send_to_banner_node(paged, "HI", 0, 4), -1);
    isam_sqlite_inject_error_on("_WTC", 0, 0);
    EXPECT_TRUE(queued("VB").empty());
    EXPECT_TRUE(queued("VP").empty());
    EXPECT_EQ(send_to_banner_node(d, "HI", 0, 4), 0);
    EXPECT_EQ(send_to_banner_node(paged, "HI", 0, 4), 0);
    EXPECT_EQ(queued("VB").size(), 1u);
    EXPECT_EQ(queued("VP").size(), 1u);
}

TEST_F(NodeDelivery, TheASeriesRedSignShowsColourOneOnly) {
    struct Row {
        const char* kind;
        std::string text, sent;
    };
    const Row rows[] = {
        {"ASERIESRED",
         "\x1cZ123456AB\x1c"
         "2CD",
         "\x1c"
         "1AB\x1c"
         "1CD"},
        {"ASERIESRED", "\x1cZ12",
         "\x1c"
         "1"},
        {"BETA-BRITE", "\x1cZ123456AB", "\x1cZ123456AB"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const size_t before = queued("VB").size();
        _hardware* d = device(r.kind, 0, r.kind);
        send_to_banner_node(d, r.text.c_str(), 1, 4);
        const std::vector<_wtc> vb = queued("VB");
        ASSERT_EQ(vb.size(), before + 1);
        EXPECT_EQ(body(vb.back()), r.sent);
        EXPECT_EQ(vb.back().dwc_message_type, 4);
        EXPECT_EQ(vb.back().dwc_operation, 1);
        EXPECT_EQ(vb.back().dwc_record_num, d->record_number);
    }
}

// The sequence field names the slots the sign runs, newest first, by the
// letters its driver frames: file letters for Alpha signs, digits for the
// signs whose drivers read markup (RCD signs number their slots the same
// way). A sign with no slot shown runs its first file (a Phoenix sign its
// file B: file A is its own).
TEST_F(NodeDelivery, TheSequenceFieldCarriesTheSlotLettersNotAFramedSequence) {
    struct Row {
        const char* kind;
        const char* shown;  // slots 0 and 2 shown, slot 2 the newer
        const char* idle;   // nothing shown
    };
    const Row rows[] = {
        {"ALPHA BIG ", "CA", "A"}, {" HX       ", "20", "0"}, {"PROL TCII ", "20", "0"},
        {"RC8196    ", "20", "0"}, {"EXL-3000  ", "20", "0"}, {"PHOENX3035", "DB", "B"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        _hardware* d = device(r.kind, 0, r.kind);
        ASSERT_NE(d->display_slots, nullptr);
        send_to_banner_node(d, "TEXT", 0, 4);
        EXPECT_EQ(field(queued("VB").back().dwc_sequence, 31), r.idle);
        d->display_slots[0].record = 5;
        d->display_slots[0].start_time = 100;
        d->display_slots[2].record = 6;
        d->display_slots[2].start_time = 200;
        send_to_banner_node(d, "TEXT", 2, 4);
        EXPECT_EQ(field(queued("VB").back().dwc_sequence, 31), r.shown);
    }
}

TEST_F(NodeDelivery, AnEncryptedTickerGetsItsFirstCharacterInClearOnlyWithFlagBit4) {
    scrambler_register_system();
    _hardware* ticker = device("VIRTL SIGN", 0, "TICK");
    ticker->encrypted = 1;
    send_to_banner_node(ticker, "AFIRE IN HALL", 0, 4);
    send_to_banner_node(ticker, "AFIRE IN HALL", 0, 1);
    ticker->encrypted = 0;
    send_to_banner_node(ticker, "AFIRE IN HALL", 0, 4);
    const std::vector<_wtc> vb = queued("VB");
    ASSERT_EQ(vb.size(), 3u);
    const std::string scrambled = body(vb[0]);
    ASSERT_GT(scrambled.size(), 1u);
    EXPECT_EQ(scrambled[0], 'A');
    EXPECT_EQ(scrambled.find("FIRE"), std::string::npos);
    // What the receiving node restores is the text that was sent.
    std::vector<char> restored(6000, '\0');
    std::memcpy(restored.data(), scrambled.c_str() + 1, scrambled.size() - 1);
    ASSERT_EQ(SystemScrambleMessage(2, restored.data(), 5999), 0);
    EXPECT_STREQ(restored.data(), "FIRE IN HALL");
    EXPECT_EQ(body(vb[1]), "AFIRE IN HALL");
    EXPECT_EQ(body(vb[2]), "AFIRE IN HALL");
}

TEST_F(NodeDelivery, TickerMediaMessagesAddAMultimediaRequest) {
    _hardware* ticker = device("VIRTL SIGN", 0, "TICK");
    sign_text_set(banner_media_text(), "https://host/page.html");
    db_bann_record()->dbn_display_code = 27;
    send_to_banner_node(ticker, "AHELLO", 0, 4);
    // A media-only message (code 29 with option N) sends no text.
    db_bann_record()->dbn_display_code = 29;
    db_bann_record()->dbn_personal_option = 'N';
    send_to_banner_node(ticker, "AHELLO", 0, 4);
    EXPECT_EQ(queued("VB").size(), 1u);
    const std::vector<_wtc> vm = queued("VM");
    ASSERT_EQ(vm.size(), 2u);
    EXPECT_EQ(body(vm[0]), "https://host/page.html");
    EXPECT_EQ(vm[0].dwc_flag, 27);
    EXPECT_EQ(vm[1].dwc_flag, 29);
}

TEST_F(NodeDelivery, MediaPlayers) {
    testsupport::RecordingSpawner spawner;
    _hardware* player = device("MMPC      ", 0, "PLAYER");
    // Flag 8 (sequence only): nothing.
    send_to_banner_node(player, "/media/a.mp4", 0, 8);
    EXPECT_TRUE(queued("VM").empty());

    struct Row {
        int code, track;
        const char* sent;
    };
    const Row rows[] = {
        {10, 0, "dvd://1"},  {12, 11, "dvd://AUTO"}, {11, 4, "dvd://4"},
        {21, 3, "cdda://3"}, {21, 12, "cdda://"},    {5, 0, "/media/a.mp4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sent);
        db_bann_record()->dbn_display_code = uint8_t(r.code);
        db_bann_record()->dbn_track = uint8_t(r.track);
        send_to_banner_node(player, "/media/a.mp4", -1, 4);
        const std::vector<_wtc> vm = queued("VM");
        ASSERT_FALSE(vm.empty());
        EXPECT_EQ(body(vm.back()), r.sent);
        EXPECT_EQ(vm.back().dwc_flag, r.code);
        EXPECT_EQ(field(vm.back().dwc_data, 31), "-1");  // no such file
    }

    // The virtual media player: the script takes the content, never a "VM".
    const size_t vm_before = queued("VM").size();
    _hardware* virtual_player = device(" MPVIRTUAL", 0, "VPLAYER");
    virtual_player->port_number = 2;
    db_bann_record()->dbn_display_code = 5;
    db_bann_record()->dbn_source_record = 77;
    send_to_banner_node(virtual_player, "/media/b file.mp4", -1, 4);
    EXPECT_EQ(queued("VM").size(), vm_before);
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 1u);
    const std::vector<std::string> argv = starts[0].argv;
    ASSERT_EQ(argv.size(), 11u);
    EXPECT_NE(argv[0].find("/home/tollgar/bin/tgvirtual_media.sh"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()),
              (std::vector<std::string>{"-command", "VIDEO", "-lumicaster", "ROOM202", "-frame",
                                        "frame_2.txt", "-serverfile", "/media/b file.mp4",
                                        "-parent_recno", "77"}));
    // A script that could not be started, or a frame file ("PPTURL", code
    // 30) that could not be written (no folder for it here), never took the
    // content: the delivery is not answered done.
    EXPECT_EQ(send_to_banner_node(virtual_player, "/media/b file.mp4", -1, 4), 0);
    spawner.set_failing(true);
    EXPECT_EQ(send_to_banner_node(virtual_player, "/media/b file.mp4", -1, 4), -1);
    spawner.set_failing(false);
    db_bann_record()->dbn_display_code = 30;
    EXPECT_EQ(send_to_banner_node(virtual_player, "http://x/a.ppt", -1, 4), -1);
    db_bann_record()->dbn_display_code = 5;
    // With the screen template switch off the player gets a "VM" again.
    banner_config.screen_template_server_control = 0;
    send_to_banner_node(virtual_player, "/media/b.mp4", -1, 4);
    ASSERT_EQ(queued("VM").size(), vm_before + 1);
    EXPECT_EQ(queued("VM").back().dwc_virtual_screen, 2);
}

TEST_F(NodeDelivery, PlatformsPrintersAndInboxes) {
    std::memcpy(db_bann_record()->dbn_directory, "FIRE", 4);
    std::memcpy(db_bann_record()->dbn_name, "DRILL", 5);
    struct Row {
        const char* kind;
        const char* sent;
    };
    const Row rows[] = {
        {"MAGICINFO ", ",TEXT"},
        {"ONELAN    ", ",FIRE,DRILL,TEXT"},
        {"PRINT OUT ", "TEXT"},
        {"PUSH INBOX", "TEXT"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        _hardware* d = device(r.kind, 0, r.kind);
        send_to_banner_node(d, "TEXT", 3, 4);
        const std::vector<_wtc> vb = queued("VB");
        ASSERT_FALSE(vb.empty());
        EXPECT_EQ(body(vb.back()), r.sent);
        EXPECT_EQ(field(vb.back().dwc_guon_table, 12), field(r.kind, 10));
        EXPECT_EQ(vb.back().dwc_operation, 3);
    }
}

}  // namespace

// ---- pages to mobile apps and transmitters ----

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PageDelivery : public NodeDelivery {
  protected:
    // A mobile app's hardware record, current.
    void app(const char* id, const char* epage) {
        _hard rec = record("MOBILE APP", "ROOM202", id);
        put(rec.epage, sizeof rec.epage, epage);
        *db_hard_record() = rec;
        ASSERT_GE(db_hard_add(), 0);
    }
    std::string push_file(const char* epage) {
        return read_file(
            root.file(std::string("home/tollgar/public_html/browser_signs/push.") + epage));
    }
};

TEST_F(PageDelivery, PushFilesAndTheSnppRequest) {
    std::filesystem::create_directories(root.file("home/tollgar/public_html/browser_signs"));
    std::memcpy(db_bann_record()->dbn_launched_by, "9876", 4);
    app("APP1", "alice");
    const int hard = db_hard_getcur();
    BannerPageValues v;
    EXPECT_EQ(BannerSendPageToDevice(nullptr, "1234", "ALICE", "FIRE", 1, v, 0), 0);
    const std::string content = push_file("alice");
    EXPECT_EQ(content.substr(0, 5), "FIRE^");
    EXPECT_EQ(content.substr(content.size() - 5), "^9876");
    EXPECT_EQ(read_file(root.file("home/tollgar/public_html/browser_signs/device.alice")), "0");
    std::vector<_wtc> sn = queued("SN");
    ASSERT_EQ(sn.size(), 1u);
    EXPECT_EQ(body(sn[0]), "FIRE");
    EXPECT_EQ(sn[0].dwc_hard_recno, hard);
    EXPECT_EQ(field(sn[0].dwc_data, 31), "1234");

    // A test app gets its file but no request; delete removes the file.
    app("APP2", "Testbob");
    EXPECT_EQ(BannerSendPageToDevice(nullptr, "1234", "BOB", "DRILL", 1, v, 0), 0);
    EXPECT_EQ(push_file("Testbob").substr(0, 6), "DRILL^");
    EXPECT_EQ(queued("SN").size(), 1u);
    EXPECT_EQ(BannerSendPageToDevice(nullptr, "1234", "BOB", "DRILL", 1, v, 1), 0);
    EXPECT_FALSE(
        std::filesystem::exists(root.file("home/tollgar/public_html/browser_signs/push.Testbob")));

    // An e-page that is a path writes nothing outside the folder.
    app("APP3", "../../etc/x");
    EXPECT_EQ(BannerSendPageToDevice(nullptr, "1234", "EVE", "HI", 1, v, 0), 0);
    EXPECT_TRUE(logged("is not a file name"));
    EXPECT_FALSE(std::filesystem::exists(root.file("home/tollgar/etc/x")));

    // A group page reaches every app but the group and test ones.
    app("GROUP", "QRVGroup:all");
    EXPECT_EQ(BannerSendPageToDevice(nullptr, "1234", "ALL", "EVACUATE", 1, v, 0), 0);
    EXPECT_EQ(push_file("alice").substr(0, 9), "EVACUATE^");
    EXPECT_FALSE(
        std::filesystem::exists(root.file("home/tollgar/public_html/browser_signs/push.Testbob")));

    EXPECT_EQ(BannerSendPageToDevice(nullptr, "1234", "", "HI", 1, v, 0), 0);
    EXPECT_TRUE(logged("Error No TEXT DEVICE ID data for pin=1234"));
}

// A push file names no character set: its text is in UTF-8, every letter
// of the record's Windows-1252 a well-formed character (the dash and the
// euro, which Latin-1 has not, included), the app of a group page too; the
// SNPP request keeps the record's bytes.
TEST_F(PageDelivery, APushFileHoldsItsTextInUtf8) {
    std::filesystem::create_directories(root.file("home/tollgar/public_html/browser_signs"));
    std::memcpy(db_bann_record()->dbn_launched_by, "9876", 4);
    const std::string text = "\xC9VACUEZ LE CAF\xC9 \x96 40\xB0" "C, \x80 5, \xDC" "BUNG";
    const std::string utf8 =
        "\xC3\x89VACUEZ LE CAF\xC3\x89 \xE2\x80\x93 40\xC2\xB0" "C, \xE2\x82\xAC 5, \xC3\x9C" "BUNG";
    app("APP1", "alice");
    BannerPageValues v;
    ASSERT_EQ(BannerSendPageToDevice(nullptr, "1234", "ALICE", text.c_str(), 1, v, 0), 0);
    const std::string content = push_file("alice");
    EXPECT_EQ(content.substr(0, utf8.size() + 1), utf8 + "^") << content;
    EXPECT_EQ(content.substr(content.size() - 5), "^9876");
    const std::vector<_wtc> sn = queued("SN");
    ASSERT_EQ(sn.size(), 1u);
    EXPECT_EQ(body(sn[0]), text);

    app("GROUP", "QRVGroup:all");
    ASSERT_EQ(BannerSendPageToDevice(nullptr, "1234", "ALL", text.c_str(), 1, v, 0), 0);
    EXPECT_EQ(push_file("alice").substr(0, utf8.size() + 1), utf8 + "^");
}

// With either privacy option of the system parameters set (each read by the
// yes test), an app and its SNPP request get the privacy notice in place of
// the alert; with neither, the alert itself.
TEST_F(PageDelivery, ThePrivacyOptionsPutTheNoticeInPlaceOfTheAlert) {
    std::filesystem::create_directories(root.file("home/tollgar/public_html/browser_signs"));
    std::memcpy(db_bann_record()->dbn_launched_by, "9876", 4);
    app("APP1", "alice");
    const std::string alert =
        "GAS LEAK IN THE WEST WING \x96 LEAVE BY THE NORTH STAIRS, DO NOT USE THE LIFTS, "
        "ASSEMBLE ON THE CAF\xC9 LAWN";
    const std::string alert_utf8 =
        "GAS LEAK IN THE WEST WING \xE2\x80\x93 LEAVE BY THE NORTH STAIRS, DO NOT USE THE LIFTS, "
        "ASSEMBLE ON THE CAF\xC3\x89 LAWN";
    const std::string notice = "You have a new message";
    struct Case {
        uint8_t option_a, option_b;
        bool private_page;
    };
    const Case cases[] = {{0, 0, false}, {'Y', 0, true}, {0, '1', true},
                          {1, 'y', true}, {'N', 'N', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.option_a) << "/" << int(c.option_b));
        db_syspa_record()->page_option_a = c.option_a;
        db_syspa_record()->page_option_b = c.option_b;
        const size_t requests = queued("SN").size();
        BannerPageValues v;
        ASSERT_EQ(BannerSendPageToDevice(nullptr, "1234", "ALICE", alert.c_str(), 1, v, 0), 0);
        const std::string shown = c.private_page ? notice : alert_utf8;
        const std::string content = push_file("alice");
        EXPECT_EQ(content.substr(0, shown.size() + 1), shown + "^") << content;
        const std::vector<_wtc> sn = queued("SN");
        ASSERT_EQ(sn.size(), requests + 1);
        EXPECT_EQ(body(sn.back()), c.private_page ? notice : alert);
    }
}

// A mobile player gets the message as a push page, no "VM".
TEST_F(PageDelivery, AMobilePlayerGetsItsPushPage) {
    std::filesystem::create_directories(root.file("home/tollgar/public_html/browser_signs"));
    _hardware* mobile = device("MMPCMOBILE", 0, "PHONE1", [](_hard& h) {
        put(h.epage, sizeof h.epage, "carol");
    });
    send_to_banner_node(mobile, "EVACUATE NOW", -1, 4);
    EXPECT_TRUE(queued("VM").empty());
    EXPECT_EQ(push_file("carol").substr(0, 13), "EVACUATE NOW^");
    const std::vector<_wtc> sn = queued("SN");
    ASSERT_EQ(sn.size(), 1u);
    EXPECT_EQ(body(sn[0]), "EVACUATE NOW");
    EXPECT_EQ(field(sn[0].dwc_data, 31), "Payload");
}

// A text alert gives the mobile player no media text: its push page carries
// the alert's text as the signs show it (macros expanded). A clear, which has
// no alert to carry, does not repeat the last one.
TEST_F(PageDelivery, AMobilePlayersPushPageOfATextAlertCarriesItsText) {
    std::filesystem::create_directories(root.file("home/tollgar/public_html/browser_signs"));
    _hardware* mobile =
        device("MMPCMOBILE", 0, "PHONE1", [](_hard& h) { put(h.epage, sizeof h.epage, "carol"); });
    sign_text_set(sign_text_buffers().plain, "FIRE IN HALL B");
    send_to_banner_node(mobile, "", -1, 4);
    EXPECT_EQ(push_file("carol").substr(0, 15), "FIRE IN HALL B^");
    std::vector<_wtc> sn = queued("SN");
    ASSERT_EQ(sn.size(), 1u);
    EXPECT_EQ(body(sn[0]), "FIRE IN HALL B");

    send_to_banner_node(mobile, "", 0, 2);
    EXPECT_EQ(push_file("carol").substr(0, 1), "^");
}

// On the server, where the engine can look for the SNPP daemon, an "SN"
// request is queued only while a daemon runs to take it: without one the
// push file still holds the page, nothing is left in the queue that nothing
// would ever take (a route-4 page neither, whose delivery answers not sent),
// and that is logged once; with the daemon the request goes to it and wakes it.
TEST_F(PageDelivery, OnTheServerAnSnppRequestIsQueuedOnlyWhileADaemonRunsToTakeIt) {
    struct Lookups {
        Lookups() { SystemProcessLookupsEnable(1); }
        ~Lookups() {
            SystemProcessLookupsEnable(0);
            BannerRotatingIndexReset();
        }
    } server_side;
    const testsupport::OnlyStandInsSeen only_this_tests_daemon;
    std::filesystem::create_directories(root.file("home/tollgar/public_html/browser_signs"));
    db_syspa_record()->rotation_limit = 50;
    BannerRotatingIndexReset();
    _hardware* mobile =
        device("MMPCMOBILE", 0, "PHONE1", [](_hard& h) { put(h.epage, sizeof h.epage, "carol"); });
    _hardware* paged = device("BETA-BRITE", 4, "PAGED1");
    send_to_banner_node(mobile, "EVACUATE NOW", -1, 4);
    // The sign's page went nowhere: its delivery answers not sent.
    EXPECT_EQ(send_to_banner_node(paged, "HELLO", -1, 4), -1);
    EXPECT_EQ(push_file("carol").substr(0, 13), "EVACUATE NOW^");
    EXPECT_TRUE(queued("SN").empty());
    EXPECT_EQ(enginetest::count_logged("No SNPP daemon"), 1);

    // A daemon for the number the next push page takes.
    while (BannerNextRotatingIndex() != 46) {
    }
    testsupport::StandInProcess daemon(platform::rooted("/home/tollgar"), "tgsnpp.47");
    ASSERT_TRUE(daemon.said("ready"));
    send_to_banner_node(mobile, "ALL CLEAR", -1, 4);
    const std::vector<_wtc> sn = queued("SN");
    ASSERT_EQ(sn.size(), 1u);
    EXPECT_EQ(body(sn[0]), "ALL CLEAR");
    EXPECT_TRUE(daemon.said("woke"));
}

// A browser sign is sent the address of its page (what the page formatter
// gives); a text that gives no page (a run sequence) sends nothing.
TEST_F(NodeDelivery, ABrowserSignIsSentItsPageAddress) {
    DeviceDrivers d{};
    d.browser_sign_format = [](_hardware*, const char* text, int, int flags, char* page,
                               char* data) {
        if (flags & 8) return 0;
        std::snprintf(page, 200, "http://server/%s", text);
        std::snprintf(data, 31, "profile");
        return 1;
    };
    device_drivers_register(d);
    _hardware* sign = device("BROWSSIGNF", 0, "BS1");
    sign->slot_count = 2;
    for (int i = 0; i < 3; ++i) send_to_banner_node(sign, "page.html", 1, 4);
    send_to_banner_node(sign, "\x1bQ0", -1, 8);
    const std::vector<_wtc> vb = queued("VB");
    ASSERT_EQ(vb.size(), 3u);
    EXPECT_EQ(body(vb[0]), "http://server/page.html");
    EXPECT_EQ(field(vb[0].dwc_data, 31), "profile");
    EXPECT_EQ(sign->send_counter, 0);  // wrapped after the slot count
}

TEST_F(PageDelivery, TransmitterPages) {
    _hardware* tx = device("JTECH TRN ", 0, "TX1");
    tx->port_number = 3;
    db_bann_record()->dbn_opt_1436[3] = 2;  // JTech priority
    BannerPageValues v;
    v.p[2] = 80;
    v.p[3] = 302;
    v.p[9] = 55;
    EXPECT_EQ(BannerSendPageToDevice(tx, "1234", "7", "HELLO", 0, v, 0), 0);
    const std::vector<_wtc> vp = queued("VP");
    ASSERT_EQ(vp.size(), 1u);
    EXPECT_EQ(body(vp[0]), "{207}HELLO");
    EXPECT_EQ(vp[0].dwc_expect_return, 80);
    EXPECT_EQ(vp[0].dwc_pid_or_pin, 302);
    EXPECT_EQ(vp[0].dwc_hard_recno, 55);
    EXPECT_EQ(vp[0].dwc_comm_port, 3);
    EXPECT_EQ(vp[0].dwc_record_num, tx->record_number);

    tx->client_pid = 0;
    EXPECT_EQ(BannerSendPageToDevice(tx, "1234", "7", "HELLO", 0, v, 0), 0);
    EXPECT_TRUE(logged("PAGE client ROOM202 not active PIN=1234"));

    _hardware* sign = device("BETA-BRITE", 0, "SIGN");
    EXPECT_EQ(BannerSendPageToDevice(sign, "1234", "7", "HELLO", 0, v, 0), -1);
    EXPECT_TRUE(logged("NO TRANSMITTER FOUND TYPE BETA-BRITE"));
    EXPECT_EQ(BannerSendPageToDevice(nullptr, "1234", "7", "HELLO", 0, v, 0), 0);
    EXPECT_TRUE(logged("DATA NOT FOUND FOR TRANSMITTER 1234"));
}

}  // namespace
