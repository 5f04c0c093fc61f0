// Text macros and the delivery routines around them: expansion cases of the
// time, number, removal and stream macros, the graphic pairs, the person
// variables, the message's queue priority, the play-time end event,
// wake-on-LAN and the CAP address from the EA-CAP hook.
#include "engine/text/text_macros.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/paging/driver_files.h"
#include "engine/sign/delivery_support.h"
#include "engine/state/message_numbers.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_references.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/recording_spawner.h"

namespace {

using devicetest::record;
using enginetest::logged;

// 2023-11-14 22:13:20 UTC.
constexpr time_t kNow = 1700000000;

class TextMacros : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        configure(
            "LISTISAM /home/tollgar/database/listisam\nEVNTISAM /home/tollgar/database/evntisam\n"
            "FORWISAM /home/tollgar/database/forwisam\nBVARISAM /home/tollgar/database/bvarisam\n"
            "GRAFISAM /home/tollgar/database/grafisam\n");
        ASSERT_EQ(db_list_init(), 0);
        ASSERT_EQ(db_event_init(), 0);
        ASSERT_EQ(db_forw_init(), 0);
        ASSERT_EQ(db_bvar_init(), 0);
        // The macros are references of defined variables, known by their kind.
        for (const char* name :
             {"#curtime", "#curdate", "#cur_yy_mm_dd", "#cur_mm_dd", "#cur_yyyy_mm_dd",
              "#temperature", "#language", "#msgnum", "#signature"})
            define(name, name);
        for (const char* name : {"#where", "#room", "#loop", "#grow", "#big"})
            define(name, "#text");
        setenv("TZ", "UTC", 1);
        tzset();
        platform::clock_set_fake(kNow);
        banner_update_current_time();
        banner_message_numbers_reset();
        VariableArraysClear();
        std::memset(db_bann_record(), 0, sizeof(_bann));
    }
    void TearDown() override {
        banner_register_driver_files(BannerDriverFileHooks{});
        db_bvar_close();
        db_forw_close();
        db_event_close();
        db_list_close();
        DeviceTest::TearDown();
    }
    // A variable definition of the kind.
    static void define(const char* name, const char* kind) {
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, "ABC", 4);
        l->dls_kind = LIST_VARIABLE;
        string_copy_pad(l->dls_name, name, int(sizeof l->dls_name));
        string_copy_pad(l->dls_name2, name, int(sizeof l->dls_name2));
        string_copy_pad(l->dls_var_kind, kind, int(sizeof l->dls_var_kind));
        l->dls_scope = 1;
        ASSERT_GT(db_list_add(), 0);
    }
    static std::string expand(const std::string& text, int size = 200, int* result = nullptr) {
        std::string buffer(size_t(size), '\0');
        std::memcpy(buffer.data(), text.c_str(), std::min(text.size(), size_t(size - 1)));
        const int r = banner_decode_message_macros(buffer.data(), size);
        if (result) *result = r;
        return buffer.c_str();
    }
};

TEST_F(TextMacros, ClockRemovalAndNumberMacros) {
    struct Row {
        const char* text;
        const char* expanded;
    };
    const Row rows[] = {
        {"At #curtime now", "At 10:13 pm now"},
        // The scan resumes one past the value: the second macro stays.
        {"#curtime#curdate", "10:13 pm#curdate"},
        {"#curdate", "14-NOV-23"},
        {"#cur_yy_mm_dd / #cur_mm_dd / #cur_yyyy_mm_dd", "23-11-14 / 11-14 / 20231114"},
        {"It is #temperature out, #language", "It is  out, "},
        {"#unknown stays", "#unknown stays"},
        {"", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(expand(r.text), r.expanded);
    }
}

TEST_F(TextMacros, MessageNumberIsTakenOnceAndKeptWithTheMessage) {
    // Two alerts filed without a number, each paged before any sign shows it.
    const auto file = [](const char* name) {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, "ABC", 4);
        string_copy_pad(b->dbn_name, name, int(sizeof b->dbn_name));
        string_copy_max(b->dbn_text, "FIRE IN HALL B", 70);
        const int r = db_bann_add();
        EXPECT_GT(r, 0);
        EXPECT_GT(db_bann_setcur(r), 0);
        return r;
    };
    const int fire = file("FIRE");
    // A numeric pager's page empties the message's lines in the buffer for
    // its own text: that is no change of the message.
    string_copy_max(db_bann_record()->dbn_text, "", 70);
    EXPECT_EQ(expand("No #msgnum.ABC"), "No 1.ABC");
    // The message keeps the number it was given.
    EXPECT_EQ(expand("#msgnum"), "1");
    // The next recipient's text, made from the record read again, and the
    // message's sign text show that number; the record holds it.
    std::memset(db_bann_record(), 0, sizeof(_bann));
    ASSERT_GT(db_bann_setcur(fire), 0);
    EXPECT_EQ(std::string(db_bann_record()->dbn_number, 6), "     1");
    EXPECT_STREQ(db_bann_record()->dbn_text, "FIRE IN HALL B");
    EXPECT_EQ(expand("\xC9vacuez le b\xE2timent, alerte #msgnum"),
              "\xC9vacuez le b\xE2timent, alerte 1");
    char sign_number[12] = "";
    ASSERT_EQ(message_number_assign(sign_number, false), 0);
    EXPECT_STREQ(sign_number, "1");
    // Another alert takes the next number.
    file("LOCKDOWN");
    EXPECT_EQ(expand("#msgnum!"), "2!");
    // The fire alert's stop frees the number it showed.
    ASSERT_GT(db_bann_setcur(fire), 0);
    banner_message_reuse = 0;
    banner_release_message_number();
    platform::clock_set_fake(kNow + 1);
    file("SHELTER");
    EXPECT_EQ(expand("#msgnum"), "1");
    banner_message_reuse = 1440;
    // A number the record holds is given as it is.
    std::memcpy(db_bann_record()->dbn_number, "    42", 7);
    EXPECT_EQ(expand("#msgnum!"), "42!");
}

TEST_F(TextMacros, GraphicPairTakesTheTextOfItsGraphicRecord) {
    // The graphic record's text field (20 bytes, the width of a pair's text)
    // stands for the pair's text; the byte after the field is not part of it.
    ASSERT_EQ(db_graph_init(), 0);
    _graph* g = db_graph_record();
    std::memset(g, 0, sizeof *g);
    std::memcpy(g->res_id, "ABC", 4);
    string_copy_pad(g->dgr_name, "ARROW", int(sizeof g->dgr_name));
    std::memset(g->dgr_text, '>', sizeof g->dgr_text);
    g->reserved_70[0] = 'X';
    ASSERT_GT(db_graph_add(), 0);
    graph_pairs_clear();
    graph_pairs_add("#where", "ARROW");
    EXPECT_EQ(expand("GO #where NOW"), "GO " + std::string(20, '>') + " NOW");
    graph_pairs_clear();
    db_graph_close();
}

TEST_F(TextMacros, StreamVariablesExpandInsideTheirValueAndStopAtThemselves) {
    // The values live in the message's stream as its chain variables.
    auto seed = [](std::initializer_list<std::pair<const char*, std::string>> values) {
        ChainVariablesClear();
        for (const auto& [name, value] : values) chain_decode_set(name, "", value.c_str(), "SYSADMIN");
        ASSERT_GT(StreamAddChainVariables("TEXTMACROS", 31), 0);
        ChainVariablesClear();
    };
    db_bann_record()->dbn_stream = 31;
    seed({{"#where", "room #room"}, {"#room", "101"}, {"#loop", "x#loop"}, {"#grow", "#grow#grow"}});
    EXPECT_EQ(expand("Go to #where."), "Go to room 101.");
    // A value that names itself stays as text instead of growing.
    EXPECT_EQ(expand("#loop"), "x#loop");
    EXPECT_EQ(expand("#grow"), "#grow#grow");
    // Every insertion is bounded by the buffer.
    seed({{"#big", std::string(300, 'B')}});
    EXPECT_EQ(expand("A #big Z", 50), "A " + std::string(47, 'B'));
}

TEST_F(TextMacros, SignatureOfAnUnknownSenderIsEmpty) {
    int result = 0;
    EXPECT_EQ(expand("From #signature now", 200, &result), "From  now");
    EXPECT_EQ(result, 1);
}

TEST_F(TextMacros, PersonVariables) {
    banner_decode_person_variables("Ann", "Smith", "annie", "1234", 1);
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#fullname"), "Ann Smith");
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#deviceowner"), "Ann Smith");
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#firstlasti"), "Ann S.");
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#lastfirsti"), "Smith, A. ");
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#shortname"), "annie");
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#pin"), "1234");
    VariableArraysClear();
    banner_decode_person_variables("Ann", "Smith", "annie", "1234", 0);
    EXPECT_EQ(VariableArrayFind(launch_variables(), "#deviceowner"), -1);
}

TEST_F(TextMacros, QueuePriorityOfTheMessage) {
    _bann* b = db_bann_record();
    b->dbn_limit_1196 = 300;
    b->dbn_alt_duration = 900;
    EXPECT_EQ(BannerDurationOfMessage(), 300);
    b->dbn_opt_1456[1] = 1;
    EXPECT_EQ(BannerDurationOfMessage(), 900);
    // No kind letter has a row in the engine's table: the first value, 0.
    b->dbn_flag_letter[0] = 'C';
    EXPECT_EQ(BannerMessageKindDigit(), 0);
    b->dbn_flag_letter[0] = 'A';
    EXPECT_EQ(BannerMessageKindDigit(), 0);
}

TEST_F(TextMacros, PlayTimeEndEvent) {
    _hardware* d = add(record("MMPC      ", "ROOM101", "PLAYER"), 7);
    ASSERT_NE(d->display_slots, nullptr);
    struct Row {
        int play, restart;
        long started;
        long end;  // seconds from now; 0: no event added
    };
    const Row rows[] = {
        {60, 0, 0, 60},
        {60, 1, 20, 40},
        // Less than 10 seconds left of a play time above 10: once more.
        {30, 1, 25, 35},
        {0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.play);
        d->display_slots[2].play_time = r.play;
        EXPECT_EQ(BannerEventForPlaytime(d, r.restart, r.started, 2), 1);
        // The device's play-time events: the earlier ones deleted, one new.
        std::vector<std::string> events;
        _event* e = db_event_record();
        for (int n = db_event_start_raw(); n > 0; n = db_event_next_raw())
            events.push_back(std::to_string(e->dev_kind) + " " + std::to_string(std::atol(e->dev_due)) +
                             " " + std::string(e->dev_owner_pin, 10) + " " +
                             std::to_string(std::atol(e->dev_parent)));
        if (r.end)
            EXPECT_EQ(events, std::vector<std::string>{"12 " +
                                                       std::to_string(banner_current_time() + r.end) +
                                                       " SYSADMIN   7"});
        else
            EXPECT_TRUE(events.empty());
    }
}

TEST_F(TextMacros, WakeOnLanPassesOnlyAWellFormedAddress) {
    testsupport::RecordingSpawner spawner;
    _hardware* sign = add(record("VIRTL SIGN", "ROOM101", "DESK"), 8);
    db_syspa_record()->wake_on_lan = 'Y';
    string_copy_max(sign->mac_address, "0011AABBCCDD", int(sizeof sign->mac_address));
    EXPECT_EQ(BannerWakeOnLan(sign), 1);
    string_copy_max(sign->mac_address, "00;rm -rf /", int(sizeof sign->mac_address));
    EXPECT_EQ(BannerWakeOnLan(sign), 0);
    EXPECT_TRUE(logged("is not valid"));
    db_syspa_record()->wake_on_lan = 'N';
    string_copy_max(sign->mac_address, "0011AABBCCDD", int(sizeof sign->mac_address));
    EXPECT_EQ(BannerWakeOnLan(sign), 0);
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].argv,
              (std::vector<std::string>{"/usr/bin/wakeonlan", "00:11:AA:BB:CC:DD"}));
}

TEST_F(TextMacros, CapAddressPrefersTheEaCapFile) {
    char address[100];
    BannerDetermineCAP_URL("  https://cap.example/feed ", address, sizeof address);
    EXPECT_STREQ(address, "https://cap.example/feed");
    banner_register_driver_files(BannerDriverFileHooks{.eacap_read = [](char* out, int size) {
        std::snprintf(out, size_t(size), " https://eacap.example/x\n");
        return 1;
    }});
    BannerDetermineCAP_URL("https://cap.example/feed", address, sizeof address);
    EXPECT_STREQ(address, "https://eacap.example/x");
}

}  // namespace

namespace {

TEST_F(TextMacros, DisplayTextOfAScreenHasNoControlBytes) {
    _hardware* d = add(record("MMPC      ", "ROOM101", "PLAYER"), 9);
    // The text as the launch stored it.
    BannerStoreMessageText("FIRE\x01 DRILL", nullptr, nullptr, nullptr);
    std::memset(db_bann_record()->dbn_text, 0, sizeof db_bann_record()->dbn_text);
    BannerCreateDisplayText(d);
    const std::string plain = sign_text_buffers().plain;
    EXPECT_NE(plain.find("FIRE DRILL"), std::string::npos) << plain;
    for (char c : plain) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
}

}  // namespace
