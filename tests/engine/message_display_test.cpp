// Message display: the outside-line routing rules, destination resolution
// and the per-launch done flags of display_message.
#include "engine/messaging/message_display.h"
#include "engine/state/banner_config.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/tables/people/staff_lookups.h"
#include "drivers/signs/alpha_sign.h"
#include "drivers/signs/color_cell_sign.h"
#include "drivers/signs/phoenix_sign.h"
#include "drivers/signs/sign_writers.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/display_checks.h"
#include "engine/paging/page_texts.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/node_delivery.h"
#include "engine/sign/sign_format.h"
#include "engine/state/device_drivers.h"
#include "engine/ports/device_ports.h"
#include "engine/state/server_message_fields.h"
#include "engine/text/sign_buffers.h"
#include "foundation/strings.h"
#include "messages/variable_arrays.h"
#include "tests/engine/server_engine_fixture.h"

namespace {

using devicetest::put;

class MessageDisplayTest : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        banner_device_groups_reset();
    }
    static void person(const char* pin, const char* group) {
        _staff* s = db_staff_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, "ABC", 4);
        put(s->dsf_pin, 11, pin);
        put(s->dsf_sign_group, 31, group);
        ASSERT_GT(db_staff_add(), 0);
    }
};

TEST_F(MessageDisplayTest, RouteLineRules) {
    EXPECT_EQ(banner_route_line_allows(3, "3175551234", 1), 1);  // no rule: every route
    configure("ROUTE_LINE 317XXXXXXX 1,2\n");
    struct Case {
        int route;
        const char* number;
        int allowed;
    };
    const Case cases[] = {
        {1, "3175551234", 1}, {2, "3175551234  ", 1}, {3, "3175551234", 0},
        {3, "31755512345", 1},  // eleven digits: no full match
        {3, "4175551234", 1},   // another prefix
    };
    EXPECT_EQ(banner_route_line_allows(1, "3175551234", 1), 1);
    for (const Case& c : cases)
        EXPECT_EQ(banner_route_line_allows(c.route, c.number, 0), c.allowed) << c.number << " " << c.route;
    EXPECT_TRUE(enginetest::logged("ROUTE_LINE rule 317XXXXXXX 1,2"));
}

TEST_F(MessageDisplayTest, SenderLocationOfAnUnknownLauncherIsNoSigns) {
    person("1001", "EAST WING");
    file_message("FIND", [](_bann& b) {
        put(b.dbn_sign_group, 31, "SENDER LOCATION");
        put(b.dbn_pin, 11, "1001");
        put(b.dbn_launched_by, 11, "9999");
    });
    char out[31];
    display_resolve_destination(out);
    EXPECT_EQ(std::string(out), std::string("NO SIGNS") + std::string(22, ' '));
    EXPECT_TRUE(enginetest::logged("display_resolve_destination() unknown PIN=9999."));
    // The record was rewritten with the resolved group.
    db_bann_setcur(db_bann_getcur());
    EXPECT_EQ(bann_field_text(&_bann::dbn_sign_group), "NO SIGNS");
    // The message's own person resolves to that person's group.
    file_message("FIND2", [](_bann& b) {
        put(b.dbn_sign_group, 31, "STAFF LOCATION");
        put(b.dbn_pin, 11, "1001");
    });
    display_resolve_destination(out);
    EXPECT_EQ(bann_field_text(&_bann::dbn_sign_group), "EAST WING");
}

TEST_F(MessageDisplayTest, EmptyVariableDestinationIsBlank) {
    std::memset(launch_variables(), 0, sizeof(_msgvar) * MSGVAR_COUNT);
    file_message("VAR", [](_bann& b) { put(b.dbn_sign_group, 31, "#where"); });
    char out[31];
    display_resolve_destination(out);
    EXPECT_EQ(std::string(out), std::string(30, ' '));
}

TEST_F(MessageDisplayTest, DoneDeviceIsSkippedUntilTheNextLaunch) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* d = device("VIRTL SIGN", "DESK1");
    file_message("FIRE", [](_bann& b) { b.dbn_display_flag = 1; });
    int shown = 0;
    display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(d->display_done[1], 1);
    const auto sent = devicetest::drivers().calls.size();
    display_message(0, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(devicetest::drivers().calls.size(), sent);  // done: skipped
    display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_GT(devicetest::drivers().calls.size(), sent);
}

// A file-transfer device's node refused the district's first notice (it was
// not connected): the district's next notice is transferred once the node is
// back, instead of being passed over as a group handled already. A notice
// for the same group after one the node took is not transferred again.
bool g_transfer_node_up = false;

TEST_F(MessageDisplayTest, ATransferTheNodeRefusedIsMadeByTheGroupsNextNotice) {
    ASSERT_GT(ListCreateSignGroup("DISTRICT NOTICES", "district"), 0);
    member("SFTP1", "DISTRICT NOTICES");
    device("SCHLM SFTP", "SFTP1");
    banner_prepare_groups();
    EngineServices services = engine_services();
    services.send_to_banner_node = [](_hardware*, const char* text, int, int) {
        if (!g_transfer_node_up) return -1;
        devicetest::drivers().calls.push_back(std::string("node ") + text);
        return 0;
    };
    engine_services_divert(services);
    const auto notice = [](const char* name, const std::string& text) {
        file_message(name, [](_bann& b) { b.dbn_display_flag = 1; });
        sign_text_set(sign_text_buffers().plain, text.c_str());
        devicetest::drivers().calls.clear();
        int shown = 0;
        display_message(1, nullptr, -1, 0, 0, "DISTRICT NOTICES", 0, 0, 0, 0, 0, &shown, "", 0, 0,
                        0, 0);
        return devicetest::calls_of("node");
    };
    const std::string snow = "SNOW DAY: \xC9" "COLES FERM\xC9" "ES, BUSES DO NOT RUN";
    const std::string update = "SNOW DAY UPDATE: CAF\xC9TERIA OPEN FOR STAFF FROM 10:00";
    g_transfer_node_up = false;
    EXPECT_TRUE(notice("SNOW DAY", snow).empty());
    g_transfer_node_up = true;
    EXPECT_EQ(notice("SNOW UPDATE", update), std::vector<std::string>{update});
    EXPECT_TRUE(notice("SNOW UPDATE 2", update).empty());
    g_transfer_node_up = false;
}

TEST_F(MessageDisplayTest, FifoArgumentAndFlashOption) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* d = device("VIRTL SIGN", "DESK1");
    file_message("WAIT", [](_bann& b) { b.dbn_display_flag = 1; });
    int shown = 0;
    display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 1, 0, 0);
    EXPECT_EQ(shown, 0);  // the fifo argument: waiting, not shown
    int waiting = 0;
    for (int i = 0; i < HARDWARE_FIFO_COUNT; ++i) waiting += d->fifo[i].record == db_bann_getcur();
    EXPECT_EQ(waiting, 1);
    file_message("FLASH", [](_bann& b) {
        b.dbn_display_flag = 1;
        b.dbn_flash = 'Y';
    });
    display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_GT(d->extra_file_end, 0);
}

// Ten alerts to a Sunrise sign six seconds apart, the server's loop running
// the signs' updates every second as it does: the sign's run sequence (its
// node writes the page program of it) follows each alert within the
// update's ten seconds, the first included. An update that moved on with
// every change sent nothing until the alerts stopped.
TEST_F(MessageDisplayTest, ASunriseSignIsUpdatedWithinTenSecondsWhileAlertsKeepComing) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* d = device("EXL-3000  ", "SUNRISE");
    devicetest::drivers().calls.clear();
    std::vector<int64_t> launched, updated;  // seconds from the first launch
    const int64_t start = platform::clock_monotonic_ms();
    const auto now_s = [&] { return (platform::clock_monotonic_ms() - start) / 1000; };
    size_t seen = 0;
    for (int alert = 0; alert < 10; ++alert) {
        file_message(("ALERT " + std::to_string(alert)).c_str(),
                     [](_bann& b) { b.dbn_display_flag = 1; });
        int shown = 0;
        display_message(1, d, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
        ASSERT_EQ(shown, 1) << alert;
        launched.push_back(now_s());
        for (int second = 0; second < (alert < 9 ? 6 : 12); ++second) {
            platform::clock_advance_ms(1000);
            update_seq_numbers(nullptr);
            const std::vector<std::string> node = devicetest::calls_of("node");
            for (; seen < node.size(); ++seen)
                if (node[seen].rfind("\x1bQ", 0) == 0) updated.push_back(now_s());
        }
    }
    for (size_t alert = 0; alert < launched.size(); ++alert) {
        const auto after = std::lower_bound(updated.begin(), updated.end(), launched[alert] + 1);
        ASSERT_NE(after, updated.end()) << "alert " << alert << " launched at "
                                        << launched[alert] << " s never shown; updates at "
                                        << testing::PrintToString(updated);
        EXPECT_LE(*after - launched[alert], 10) << "alert " << alert << "; updates at "
                                                << testing::PrintToString(updated);
    }
    ASSERT_FALSE(updated.empty());
    EXPECT_LE(updated.front(), 12);
}

// The steps of a display around the slot: the slot's file label in the sign
// texts, a repeat in the same slot, the device information screen, the table
// of control units.
TEST_F(MessageDisplayTest, SlotLabelRepeatIntervalAndInformationScreen) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* sign = device("ALPHA215C ", "LOBBY");
    _hardware* acu = device("ACU       ", "ACU1");
    file_message("FIRE", [](_bann& b) { b.dbn_display_flag = 1; });
    const int all = banner_default_groups().all_signs;
    ASSERT_GT(all, 0);
    char name[31];
    string_copy_pad(name, "ALL SIGNS", sizeof name);
    int shown = 0;
    // A frame whose label is still blank gets the slot's letter. The 215C
    // is a BetaBrite kind: it is given the BetaBrite buffer, not the Alpha one.
    sign_text_set(adaptive_sign_buffer(), "\x01Z00\x02" "A ALPHA\x04");
    sign_text_set(betabrite_sign_buffer(), "\x01Z00\x02" "A FIRE\x04");
    display_message(1, sign, -1, 0, 0, name, 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(shown, 1);
    int slot = -1;
    for (int n = 0; n < sign->slot_count; ++n)
        if (sign->display_slots[n].record == db_bann_getcur()) slot = n;
    ASSERT_GE(slot, 0);
    const std::string frame = std::string("\x01Z00\x02" "A") + char('A' + slot) + "FIRE\x04";
    EXPECT_EQ(devicetest::calls_of("banb"), std::vector<std::string>{frame});
    // The same slot again: a repeat goes out again in that slot, no new slot taken.
    display_message(1, sign, slot, 0, 0, name, 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(devicetest::calls_of("banb"), (std::vector<std::string>{frame, frame}));
    int holding = 0;
    for (int n = 0; n < sign->slot_count; ++n) holding += sign->display_slots[n].record == db_bann_getcur();
    EXPECT_EQ(holding, 1);
    // Show identification: the sign gets its information screen instead.
    display_message(1, sign, slot, 0, 0, name, 1, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_NE(devicetest::calls_of("banb").back().find("Node:"), std::string::npos);
    // A forced display remembers the control unit it reached.
    banner_acu_table_reset();
    display_message(1, acu, -1, 0, 0, name, 0, 0, 0, 0, 0, &shown, "", 0, 0, 1, 0);
    EXPECT_EQ(banner_acu_table()[0], acu->record_number);
}

// Every family is given the buffer written in its own protocol: Alpha and
// BetaBrite signs their frames, the signs with drivers of their own (HX,
// Prolite, RCD, Sunrise) the sign markup, a browser sign its page, a
// signage platform the formatted text.
TEST_F(MessageDisplayTest, EachFamilyGetsTheBufferOfItsOwnProtocol) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    char name[31];
    string_copy_pad(name, "ALL SIGNS", sizeof name);
    SignTextBuffers& b = sign_text_buffers();
    struct Case {
        const char* kind;
        const char* entry;  // the driver entry the display calls
        const char* buffer;  // the buffer it hands over ("" for a page)
    };
    const Case cases[] = {
        {"ALPHA BIG ", "banb", "adaptive"},  {"BETA-BRITE", "banb", "betabrite"},
        {" HX       ", "node", "markup"},    {"PROL TCII ", "node", "markup"},
        {"RC8196    ", "node", "markup"},    {"EXL-3000  ", "node", "markup"},
        {"BROWSSIGNF", "page", ""},          {"MAGICINFO ", "node", "plain"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "SIGN" + std::to_string(++n);
        _hardware* d = device(c.kind, id.c_str());
        // Its node's client is up: a node away is handed nothing.
        d->client_connected = 1;
        d->client_pid = 42;
        file_message(("MSG" + id).c_str(), [](_bann& m) { m.dbn_display_flag = 1; });
        sign_text_set(adaptive_sign_buffer(), "\x01Z00\x02" "A ALPHA\x04");
        sign_text_set(betabrite_sign_buffer(), "\x01Z00\x02" "A BETA\x04");
        sign_text_set(b.markup, "MARKUP");
        sign_text_set(b.plain, "PLAIN");
        devicetest::drivers().calls.clear();
        int shown = 0;
        display_message(1, d, -1, 0, 0, name, 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
        const std::string buffer = std::string(c.buffer) == "adaptive"    ? adaptive_sign_text()
                                   : std::string(c.buffer) == "betabrite" ? betabrite_sign_text()
                                   : std::string(c.buffer) == "markup"    ? b.markup
                                   : std::string(c.buffer) == "plain"     ? b.plain
                                                                          : d->device_id;
        EXPECT_EQ(devicetest::calls_of(c.entry), std::vector<std::string>{buffer}) << c.kind;
    }
    // A signage platform without a formatted text is shown its page instead.
    _hardware* platform = device("MAGICINFO ", "PLATFORM");
    file_message("NOTEXT", [](_bann& m) { m.dbn_display_flag = 1; });
    sign_text_set(b.plain, "");
    devicetest::drivers().calls.clear();
    int shown = 0;
    display_message(1, platform, -1, 0, 0, name, 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(devicetest::calls_of("page"), std::vector<std::string>{platform->device_id});
    EXPECT_TRUE(devicetest::calls_of("node").empty());
}

// A launch formats once for its whole sign group, and a family encodes the
// text only when one of its devices is handed it: a group of one Alpha sign
// runs no other family's encoder (a counting row that takes no kind,
// registered beside the real ones, and the Color Cell text left as it was),
// and a group of an Alpha, a Phoenix and a Color Cell sign gets each its own
// text of the one formatting, with its own slot (the Color Cell's through
// the node that owns it).
int g_other_encodes = 0;

int takes_no_kind(int) {
    return 0;
}

void count_encode(const SignTextItems&) {
    ++g_other_encodes;
}

TEST_F(MessageDisplayTest, OnlyTheFamilyHandedTheTextEncodesIt) {
    std::vector<SignFamily> rows(sign_families().begin(), sign_families().end());
    rows.insert(rows.begin(), SignFamily{.is = takes_no_kind, .encode = count_encode});
    ASSERT_TRUE(sign_families_register(rows.data(), int(rows.size())));
    SignWriters writers{};
    writers.send_to_banc = [](_hardware*) {
        devicetest::drivers().calls.push_back(std::string("banc ") + color_cell_sign_text());
    };
    sign_writers_register(writers);
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    char name[31];
    string_copy_pad(name, "ALL SIGNS", sizeof name);
    const auto launch = [&](const char* text, _hardware* first) {
        EXPECT_EQ(launch_to_group(text, text, name, first), 1);
    };
    const auto slot_of = [](const _hardware* d) {
        for (int n = 0; n < d->slot_count; ++n)
            if (d->display_slots[n].record == db_bann_getcur()) return n;
        return -1;
    };

    _hardware* alpha = device("ALPHA BIG ", "ALPHA");
    sign_text_set(color_cell_sign_text(), "UNTOUCHED");
    g_other_encodes = 0;
    launch("FIRE", alpha);
    ASSERT_EQ(devicetest::calls_of("banb").size(), 1u);
    EXPECT_NE(devicetest::calls_of("banb")[0].find("FIRE"), std::string::npos);
    EXPECT_EQ(g_other_encodes, 0);
    EXPECT_STREQ(color_cell_sign_text(), "UNTOUCHED");

    _hardware* phoenix = device("PHOENX3035", "PHOENIX");
    _hardware* cell = device("COLOR-CELL", "CELL");
    // Its node's client is up, as on a node that has synced.
    cell->client_connected = 1;
    cell->client_pid = 42;
    launch("EVACUATE", alpha);
    EXPECT_EQ(g_other_encodes, 0);
    const std::vector<std::string> banb = devicetest::calls_of("banb");
    const std::vector<std::string> phoenix_texts = devicetest::calls_of("phoenix");
    // The Color Cell text goes to the node that owns the sign.
    const std::vector<std::string> cell_texts = devicetest::calls_of("node");
    ASSERT_EQ(banb.size(), 1u);
    ASSERT_EQ(phoenix_texts.size(), 1u);
    ASSERT_EQ(cell_texts.size(), 1u);
    // Each in its own protocol, labelled with its own slot.
    EXPECT_TRUE(banb[0].starts_with(std::string("\x01Z00\x02" "A") + char('A' + slot_of(alpha))))
        << banb[0];
    EXPECT_NE(banb[0].find("EVACUATE\x04"), std::string::npos) << banb[0];
    EXPECT_TRUE(phoenix_texts[0].starts_with(std::string("\xaf") + char('B' + slot_of(phoenix))));
    EXPECT_EQ(phoenix_texts[0], phoenix_sign_text());
    EXPECT_TRUE(cell_texts[0].starts_with(std::string("\x09") + char('0' + slot_of(cell)) + "\x0e"))
        << cell_texts[0];
    EXPECT_NE(cell_texts[0].find("EVACUATE"), std::string::npos) << cell_texts[0];
}

// The display's side steps: a video playing on a ticker is stopped first, a
// desktop ticker gets the speaker image, a media player showing multimedia
// takes screen control while the server switches the screens' power, and
// the group's external strobes are told after the walk.
TEST_F(MessageDisplayTest, VideoStopSpeakerImageScreenControlAndStrobe) {
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    banner_load_default_groups();
    _hardware* ticker = device("VIRTL SIGN", "DESK1");
    _hardware* strobe = device("EXTN STROB", "STROBE");
    file_message("VIDEO", [](_bann& b) {
        b.dbn_display_flag = 1;
        b.dbn_camera_option = 'Y';
        b.dbn_ticker_option = 'Y';
    });
    char name[31];
    string_copy_pad(name, "ALL SIGNS", sizeof name);
    string_copy_pad(ticker->input_directory, "ALERTS", sizeof ticker->input_directory);
    string_copy_max(banner_engine_texts().video_stop, "STOP VIDEO", int(sizeof banner_engine_texts().video_stop));
    std::snprintf(banner_engine_texts().speaker_image, 100, "IMAGE PAGE");
    int shown = 0;
    // Into the fifo: no video stop.
    display_message(1, ticker, -1, 0, 0, name, 0, 0, 0, 0, 0, &shown, "", 0, 1, 0, 0);
    EXPECT_TRUE(devicetest::calls_of("virtual").empty());
    display_message(1, ticker, -1, 0, 0, name, 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(devicetest::calls_of("virtual"), std::vector<std::string>{"STOP VIDEO"});
    EXPECT_EQ(devicetest::calls_of("node").back(), "IMAGE PAGE");
    // A device with a player of its own plays the video itself.
    ticker->players[0] = 'V';
    display_message(1, ticker, -1, 5, 0, name, 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    EXPECT_EQ(devicetest::calls_of("virtual").size(), 1u);
    // Sound code 5 is a strobe event: "ALL SIGNS" reaches the strobe though it
    // lists no group; its client is away, so the system message is asked for.
    EXPECT_FALSE(enginetest::logged("External strobe NOT sent for visual group ALL SIGNS"));
    EXPECT_TRUE(enginetest::logged("Error External strobe not sent client"));
    (void)strobe;
    banner_engine_texts() = BannerEngineTexts{};

    // Multimedia (display code 26) on a Lumicaster, with the power flag file.
    _hardware* player = device("MMPC      ", "PLAYER");
    file_message("SHOW", [](_bann& b) {
        b.dbn_display_flag = 1;
        b.dbn_display_code = 26;
    });
    struct Case {
        bool flag_file;
        const char* media;
        int control;
    };
    const Case cases[] = {{false, "movie", 0}, {true, "movie", 1}, {true, "screen PowerOn", 0}};
    for (const Case& c : cases) {
        if (c.flag_file)
            root.write("etc/tollgar/use_multimedia_power", "");
        else
            std::filesystem::remove(root.file("etc/tollgar/use_multimedia_power"));
        sign_text_set(banner_media_text(), c.media);
        player->screen_control = 0;
        display_message(1, player, -1, 0, 0, name, 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
        EXPECT_EQ(player->screen_control, c.control) << c.flag_file << " " << c.media;
    }
}

}  // namespace
