// The bytes at the two boundaries of the sign road that stay where they are
// whatever moves inside: what a sign receives on its port (a pty whose device
// end a fake sign serves, answering as the sign would), and the records the
// engine queues in the work queue for the node that owns a device (the "VB"
// record of a display, the markup of a text sign). Each family and each step
// that writes to a sign is run with the real drivers and engine services, and
// its bytes are compared with a golden file in golden/ (wire_recorder.h):
//
//   server_display  each message of the corpus below, and every mode, shown
//                   by the server's display on a device of another node: the
//                   queued records;
//   info_screen     the device information screen in place of a message;
//   node_display    those records shown by the node on its own sign: the
//                   port bytes of each message as queued, and of the first
//                   with the run-sequence flags 0x06, 0x08 and 0x0E and the
//                   speaker's sound codes 1 and 2;
//   clear           the first and a later clear, with quick configuration
//                   off and on;
//   clock           the sign clock of each family (kinds 22, 23 and 24 apart);
//   lost_connection the sign shown when the link to the server is lost;
//   sequence        the run-sequence refresh of a sign with a slot in use;
//   sign_check      the sign check's test message;
//   contact_units   the contact and relay units: the serial boards' frames,
//                   a Dataprobe unit's greeting and output commands, the
//                   iBoot requests, a Moxa module's REST read and write, and
//                   the argument vectors of the Moxa and Avigilon scripts.
//
// Every time and date comes from the fake clock (Saturday 9 March 2024,
// 14:05 UTC), and every test starts from the state of a fresh process.
// TG_UPDATE_GOLDEN=1 rewrites the golden files; no change that keeps the
// wire as it is needs that.
//
// Divisions, in order: the families and the message corpus; the fixture
// (devices, the line and its fake sign, the queue); the server's display and
// the information screen; the node's display; clear, clock, lost connection,
// sequence refresh and sign check; the contact units.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/wtc.h"
#include "devices/sign_markup.h"
#include "drivers/signs/color_cell_sign.h"
#include "drivers/contacts/contact_modules.h"
#include "drivers/contacts/dataprobe.h"
#include "drivers/links/device_files.h"
#include "drivers/drivers.h"
#include "drivers/signs/cree_sign.h"
#include "drivers/signs/hx_sign.h"
#include "drivers/media/players.h"
#include "drivers/signs/prolite_sign.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/hardware/node_sync.h"
#include "engine/display/display_batch.h"
#include "engine/display/display_command.h"
#include "engine/ports/contact_outputs.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/message_display.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/sign_clear.h"
#include "engine/sign/sign_clock.h"
#include "engine/sign/sign_format.h"
#include "engine/state/lost_connection_texts.h"
#include "engine/state/message_numbers.h"
#include "engine/state/server_message_fields.h"
#include "engine/text/sign_buffers.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/engine/server_engine_fixture.h"
#include "tests/support/argument_script.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/fake_tcp_unit.h"
#include "tests/support/pending_values.h"
#include "tests/support/wire_recorder.h"

namespace {

using testsupport::FakeSerialSign;

// How a family's sign frames its bytes and what it answers.
enum class Line { silent, hx, prolite, sunrise, rcd };

struct Family {
    const char* name;
    int kind;
    Line line;
};

// The signs a node drives on its own ports, one kind per family row (and
// the Alpha kinds the code treats apart).
constexpr Family kSigns[] = {
    {"alpha", 6, Line::silent},      {"alpha_22", 22, Line::silent},
    {"clock_24", 24, Line::silent},  {"betabrite", 2, Line::silent},
    {"phoenix", 26, Line::silent},   {"phoenix5010", 28, Line::silent},
    {"rcd", 29, Line::rcd},          {"daktronics", 33, Line::rcd},
    {"sunrise", 32, Line::sunrise},  {"hx", 130, Line::hx},
    {"prolite", 131, Line::prolite}, {"color_cell", 339, Line::silent},
};
// Families whose display reaches no port of this node's line: only their
// queued records are pinned.
constexpr Family kQueuedOnly[] = {
    {"ticker", 121, Line::silent},       {"browser_sign", 154, Line::silent},
    {"media_player", 145, Line::silent}, {"signage_platform", 117, Line::silent},
    {"ip_speaker", 41, Line::silent},    {"rss", 53, Line::silent},
    {"control_unit", 157, Line::silent}, {"line_printer", 267, Line::silent},
};

// One message of the corpus: its five text lines with the colour, font and
// mode letter of each character, and the message's mode code.
struct Message {
    std::string name;
    std::string text, colours, fonts;
    std::string mode;
    std::string modes = "";
};

std::string repeat(const std::string& s, size_t n) {
    std::string out;
    while (out.size() < n) out += s;
    return out.substr(0, n);
}

const std::vector<Message>& corpus() {
    static const std::vector<Message> messages = [] {
        std::vector<Message> m;
        m.push_back({"plain", "FIRE IN HALL B", repeat("R", 14), repeat("3", 14), "RT"});
        // Every font letter and colour, character by character.
        m.push_back({"fonts_colours", "ABCDEFGHIJKLMNOPQRST", "RGYAOKLMPSWBRGYAOKLM",
                     "N135689FMDEWXSPOQBLI", "HO"});
        // A mode letter on each character (the last, Z, is no mode's).
        const std::string keys = "NAKBCDFEGHIJLMOPRTXSQWZ";
        m.push_back({"mode_keys", "MODE BY LETTER ABCDEFG", repeat("G", keys.size()),
                     repeat("3", keys.size()), "RT", keys});
        // Privacy walls, a pause tag and the end mark, after which nothing shows.
        const std::string walls = "OPEN |SECRET| DOOR<break time=\"2s\"/> NOW^NOT SHOWN";
        m.push_back(
            {"walls_break_end", walls, repeat("R", walls.size()), repeat("3", walls.size()), "RT"});
        // The variables a sign text may hold, an unknown one among them.
        const std::string vars =
            "#msgnum #CountUpMin #signature #temperature #humidity #language #curtime "
            "#curdate #cur_mm_dd #cur_yy_mm_dd #cur_yyyy_mm_dd #x";
        m.push_back({"variables", vars, repeat("G", vars.size()), repeat("1", vars.size()), "RT"});
        // Bytes above 0x7F and control bytes in the text.
        const std::string bytes = "A\x80\xC4\xE9\xFF B\x01\x02\x03\x04\x1B\x7F C";
        m.push_back({"bytes", bytes, repeat("Y", bytes.size()), repeat("3", bytes.size()), "RT"});
        // Five full lines.
        const std::string full = repeat("EVACUATE BUILDING 7 NOW. ", 345);
        m.push_back({"five_lines", full, repeat("RG", 345), repeat("35", 345), "ZZ"});
        return m;
    }();
    return messages;
}

// The five 70-byte lines of a record text (69 characters each).
void put_lines(char* first3, char* last2, const std::string& text) {
    std::memset(first3, 0, 210);
    std::memset(last2, 0, 140);
    for (size_t line = 0; line < 5 && line * 69 < text.size(); ++line) {
        const std::string part = text.substr(line * 69, 69);
        char* at = line < 3 ? first3 + line * 70 : last2 + (line - 3) * 70;
        std::memcpy(at, part.data(), part.size());
    }
}

class WireGolden : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        platform::clock_set_fake(1709993100);  // Saturday 9 March 2024, 14:05 UTC
        banner_update_current_time();
        devices_register_drivers();
        engine_services_reset();
        players_reset();
        device_files_reset();
        hardware_status_reset_options();
        // Process-wide state that a test run earlier in the same process
        // would leave: the message numbers taken, the work queue's pending
        // values.
        banner_message_numbers_reset();
        testsupport::forget_pending_work_values();
        hx_sign_reset();
        prolite_sign_reset();
        cree_sign_reset();
        set_board_time_reset();
        sign_buffers_reset_config();
        sign_format_hooks_register(SignFormatHooks{});
        banner_device_groups_reset();
        ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
        banner_load_default_groups();
    }
    void TearDown() override {
        banner_free_lost_connection_texts();
        prolite_sign_reset();
        players_reset();
        ServerEngineTest::TearDown();
    }

    static std::string code_of(int kind) {
        char code[17] = {};
        HardwareKindCode(code, kind);
        return code;
    }
    // A device of the family alone in the device list: on another node
    // whose client is active, or on this node's COM1, open, at address 1.
    _hardware* device_of(const Family& f, bool elsewhere) {
        banner_free_hardware();
        const std::string code = code_of(f.kind);
        _hard h = devicetest::record(code.c_str(), elsewhere ? "ROOM202" : "ROOM101", "SIGN");
        std::memcpy(h.atch_dev_adr, "01", 3);
        *db_hard_record() = h;
        const int r = db_hard_add();
        EXPECT_GT(r, 0);
        _hardware* d = add(h, r);
        EXPECT_EQ(int(d->kind), f.kind) << f.name;
        if (elsewhere) {
            d->client_connected = 1;
            d->client_pid = 42;
            return d;
        }
        // Its node's client is up, as on a node that has synced.
        d->client_connected = 1;
        d->client_pid = 42;
        d->device_address = 1;
        d->verify = 0;
        EXPECT_GE(BannerOpenPort(d, 1), 0) << f.name;
        if (f.kind == 339) {
            // The Color Cell driver starts a text with SOH once per process
            // until a text ends its line: end one, so that every test starts
            // the same, alone or after others in one process. Its bytes are
            // paced on the fake clock, which the waits move here.
            string_copy_max(color_cell_sign_text(), "\r", 2);
            {
                testsupport::ClockDriver clock;
                send_to_banc_device(d);
            }
            color_cell_sign_text()[0] = '\0';
        }
        pty.device_read();  // what the opening wrote is not under test here
        return d;
    }
    static void file(const Message& m) {
        file_message(m.name.c_str(), [&](_bann& b) {
            put_lines(b.dbn_text, b.dbn_text_more, m.text);
            put_lines(b.dbn_text2, b.dbn_text2_more, m.colours);
            put_lines(b.dbn_attr1, b.dbn_attr1_more, m.fonts);
            put_lines(b.dbn_attr2, b.dbn_attr2_more, m.modes);
            std::memcpy(b.dbn_code_276, m.mode.c_str(), std::min<size_t>(3, m.mode.size() + 1));
            reinterpret_cast<unsigned char*>(&b)[kBannDisplayFlag] = 1;
        });
    }
    // The records queued from the n-th on, as golden text.
    static std::string queued_from(size_t n) {
        std::string out;
        size_t i = 0;
        _wtc* w = db_wtc_record();
        const _wtc kept = *w;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw())
            if (i++ >= n) out += "-- record\n" + testsupport::wtc_golden(*w);
        *w = kept;
        return out;
    }
    static size_t queue_size() {
        size_t n = 0;
        _wtc* w = db_wtc_record();
        const _wtc kept = *w;
        for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw()) ++n;
        *w = kept;
        return n;
    }
    // What the act sends: the bytes the sign on COM1 received (served by a
    // fake of its family, the clock moved by the writers' waits), then the
    // records it queued.
    std::string on_line(const Family& f, const std::function<void()>& act) {
        const size_t before = queue_size();
        FakeSerialSign::Splitter split = FakeSerialSign::ends_with_any({"\x04"});
        FakeSerialSign::Responder answer = nullptr;
        switch (f.line) {
            case Line::hx:
                answer = [](const std::string&) { return std::string("\x04"); };
                break;
            case Line::prolite:
                split = FakeSerialSign::ends_with_any({"\r\n"});
                answer = [](const std::string&) { return std::string("<ID01>S\r\n"); };
                break;
            case Line::sunrise:
                split = FakeSerialSign::ends_with_any({"\x1A", "EXIT\r"});
                answer = [](const std::string&) { return std::string("EXL>>>"); };
                break;
            case Line::rcd:
                split = FakeSerialSign::rcd_frames();
                break;
            case Line::silent:
                break;
        }
        FakeSerialSign sign(pty.device(), split, answer);
        {
            testsupport::ClockDriver clock([&] { return sign.idle(); });
            act();
        }
        // The capture ends on a mark written to the port after the act: the
        // port's bytes reach the sign in the order written, so once the mark
        // has come, every byte the act wrote has come. (A line that merely
        // looks idle may still be between two pieces of one frame: the fake
        // read the first piece while the rest was on its way.) The mark holds
        // none of the bytes that end a frame, so no fake answers it.
        static const std::string kEnd = "\x7f<end of capture>\x7f";
        {
            const int port = ::open(pty.port_path().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            EXPECT_GE(port, 0);
            EXPECT_EQ(::write(port, kEnd.data(), kEnd.size()), ssize_t(kEnd.size()));
            if (port >= 0) ::close(port);
        }
        std::string bytes;
        EXPECT_TRUE(testsupport::eventually([&] {
            bytes = sign.bytes();
            return bytes.size() >= kEnd.size() &&
                   bytes.compare(bytes.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
        })) << testing::PrintToString(bytes);
        if (bytes.size() >= kEnd.size()) bytes.resize(bytes.size() - kEnd.size());
        return bytes + "\n-- queued\n" + queued_from(before);
    }
    // The server's display of the current message on every device of the
    // list, as the launch road runs it.
    static void server_display(_hardware* d) {
        sign_format_input_from_record();
        init_text_buffers(d);
        format_message();
        terminate_text_buffers();
        int shown = 0;
        display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    }
    static testsupport::GoldenFile golden(const char* name, const char* comment) {
        return testsupport::GoldenFile(std::string(TG_GOLDEN_DIR) + "/" + name + ".txt", comment);
    }
    static void expect_golden(const testsupport::GoldenFile& g) {
        EXPECT_EQ(g.check(), "");
        if (testsupport::golden_update()) GTEST_SKIP() << "golden file written";
    }
};

// Every mode of the mode table, by its two-letter code, one short message
// each, and a code that names no mode.
std::vector<Message> mode_messages() {
    std::vector<Message> m;
    for (int row = 0; row < SIGN_MODE_COUNT; ++row) {
        const std::string code = sign_mode_table[row].abbreviation;
        m.push_back({"mode_" + code, "MODE " + code, "RRRRRRR", "3333333", code});
    }
    m.push_back({"mode_none", "MODE ??", "RRRRRRR", "3333333", "??"});
    return m;
}

// The server's display of each message of the corpus, and of every mode, on
// a sign of another node: the records queued for that node. The messages go
// one after another to one device per family, as a series of launches
// would: its slots fill, its run sequence grows, and once every slot is
// taken the next message takes the first slot again.
TEST_F(WireGolden, ServerDisplayQueuesTheSameRecords) {
    auto g = golden("server_display",
                    "The server's display on another node's device: the queued "
                    "records (wire_golden_test.cpp).");
    std::vector<Family> families(std::begin(kSigns), std::end(kSigns));
    families.insert(families.end(), std::begin(kQueuedOnly), std::end(kQueuedOnly));
    // The modes once per encoding: Alpha, BetaBrite, the two Phoenix, the
    // markup of the text signs, Color Cell, the ticker's and the plain text.
    const std::vector<std::string> mode_families = {
        "alpha", "betabrite",  "phoenix", "phoenix5010",
        "hx",    "color_cell", "ticker",  "signage_platform"};
    for (const Family& f : families) {
        std::vector<Message> messages = corpus();
        if (std::find(mode_families.begin(), mode_families.end(), f.name) != mode_families.end())
            for (const Message& m : mode_messages()) messages.push_back(m);
        _hardware* d = device_of(f, true);
        for (const Message& m : messages) {
            file(m);
            const size_t before = queue_size();
            server_display(d);
            g.add(std::string(f.name) + "/" + m.name, queued_from(before));
        }
    }
    expect_golden(g);
}

// The device information screen a display shows in place of the message
// when asked to identify the signs (identity on, then the group screen).
TEST_F(WireGolden, InformationScreenQueuesTheSameRecords) {
    auto g = golden("info_screen",
                    "The device information screen on another node's device: the "
                    "queued records (wire_golden_test.cpp).");
    for (const Family& f : kSigns) {
        for (const int identity : {1, 0}) {
            _hardware* d = device_of(f, true);
            file(corpus()[0]);
            const size_t before = queue_size();
            sign_format_input_from_record();
            init_text_buffers(d);
            format_message();
            terminate_text_buffers();
            int shown = 0;
            display_message(1, nullptr, -1, 0, 0, "ALL SIGNS", identity, identity ? 0 : 1, 0, 0, 0,
                            &shown, "", 0, 0, 0, 0);
            g.add(std::string(f.name) + (identity ? "/identity" : "/groups"), queued_from(before));
        }
    }
    expect_golden(g);
}

// The node's display of the record the server queued, on its own sign: each
// message as queued, and the first with the run-sequence flags and the
// speaker's sounds.
TEST_F(WireGolden, NodeDisplayWritesTheSameBytes) {
    auto g = golden("node_display",
                    "The node's display of a \"VB\" record on its sign: the port "
                    "bytes, then what it queued (wire_golden_test.cpp).");
    struct Variant {
        const char* name;
        int flags;  // -1: as queued
        int sound;  // the record's sound code (1 and 2: the speaker's tones)
    };
    const Variant variants[] = {{"as_queued", -1, 0},
                                {"sound_1", -1, 1},
                                {"flags_0x06", 0x06, 0},
                                {"flags_0x08", 0x08, 0},
                                {"flags_0x0E_sound_2", 0x0E, 2}};
    for (const Family& f : kSigns) {
        for (const Message& m : corpus()) {
            _hardware* remote = device_of(f, true);
            file(m);
            const size_t before = queue_size();
            server_display(remote);
            std::vector<_wtc> records;
            {
                _wtc* w = db_wtc_record();
                size_t i = 0;
                for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw())
                    if (i++ >= before && std::strncmp(w->dwc_rec_type, "VB", 2) == 0)
                        records.push_back(*w);
            }
            if (records.empty()) {
                // A family the server queues no display record for: nothing
                // for its node to show.
                g.add(std::string(f.name) + "/" + m.name, "nothing queued");
                continue;
            }
            for (const Variant& v : variants) {
                // The flags and sounds are the family's, whatever the text:
                // every message as queued, the variants on the first one.
                if (v.flags >= 0 || v.sound) {
                    if (&m != &corpus().front()) continue;
                }
                _hardware* d = device_of(f, false);
                std::string all;
                for (_wtc vb : records) {
                    vb.dwc_record_num = d->record_number;
                    std::memcpy(vb.dwc_sequence, "AB", 3);
                    if (v.flags >= 0) vb.dwc_message_type = uint8_t(v.flags);
                    if (v.sound) vb.dwc_sound_with_message = uint8_t(v.sound);
                    // Each record as the node carries it out when nothing
                    // follows it.
                    all += on_line(f, [&] {
                        *db_wtc_record() = vb;
                        banner_display_command();
                        display_batch_flush();
                    });
                }
                g.add(std::string(f.name) + "/" + m.name + "/" + v.name, all);
            }
        }
    }
    expect_golden(g);
}

// The first clear and a later one, with quick configuration off and on.
TEST_F(WireGolden, ClearWritesTheSameBytes) {
    auto g = golden("clear",
                    "The first and a later clear of each sign, quick configuration off "
                    "and on (wire_golden_test.cpp).");
    for (const bool quick : {false, true}) {
        configure(quick ? "WIRELESS_QUICK_CONFIG 1\n" : "");
        sign_buffers_reset_config();
        for (const Family& f : kSigns) {
            _hardware* d = device_of(f, false);
            d->device_route = quick ? 1 : 0;
            d->cleared_once = 0;
            const std::string label = std::string(f.name) + (quick ? "/quick" : "/plain");
            g.add(label + "/first", on_line(f, [&] { banner_clear(d); }));
            g.add(label + "/later", on_line(f, [&] { banner_clear(d); }));
        }
    }
    expect_golden(g);
}

// The sign clock: 14:05:00 in both clock formats, and a sign an hour ahead.
TEST_F(WireGolden, ClockWritesTheSameBytes) {
    auto g = golden("clock", "The sign clock of each sign (wire_golden_test.cpp).");
    std::vector<Family> families(std::begin(kSigns), std::end(kSigns));
    families.push_back({"alpha_23", 23, Line::silent});
    for (const Family& f : families) {
        for (const int format : {0, 1}) {
            _hardware* d = device_of(f, false);
            d->clock_format = uint8_t(format);
            g.add(std::string(f.name) + "/format_" + std::to_string(format),
                  on_line(f, [&] { set_board_time(d, 14 * 3600 + 5 * 60); }));
        }
    }
    expect_golden(g);
}

// The lost-connection sign, with a text set for every family.
TEST_F(WireGolden, LostConnectionWritesTheSameBytes) {
    auto g =
        golden("lost_connection", "The lost-connection sign of each sign (wire_golden_test.cpp).");
    for (const Family& f : kSigns) {
        device_of(f, false);
        // The texts live as long as the device list.
        driverstest::set_numbered_lost_texts("SERVER LOST ");
        g.add(f.name, on_line(f, [] { banner_show_lost_connection(); }));
    }
    expect_golden(g);
}

// The run-sequence refresh after a message took slot 1 of the sign.
TEST_F(WireGolden, SequenceRefreshWritesTheSameBytes) {
    auto g = golden("sequence",
                    "The run-sequence refresh of each sign with slot 1 in use "
                    "(wire_golden_test.cpp).");
    file(corpus()[0]);
    for (const Family& f : kSigns) {
        _hardware* d = device_of(f, false);
        const int loaded = load_banner_data(d, 1, 1, -1, 0);
        d->update = 1;
        g.add(f.name, "slot 1 loaded: " + std::to_string(loaded) + "\n" +
                          on_line(f, [&] { update_seq_numbers(d); }));
    }
    expect_golden(g);
}

// The sign check's test message.
TEST_F(WireGolden, SignCheckWritesTheSameBytes) {
    auto g = golden("sign_check", "The sign check's test message (wire_golden_test.cpp).");
    for (const Family& f : kSigns) {
        _hardware* d = device_of(f, false);
        g.add(f.name,
              on_line(f, [&] { banner_detect_test_message(d, "TEST 123", "", "", "", 0); }));
    }
    expect_golden(g);
}

// The contact and relay units, each on its own wire: the serial boards on
// COM1, the network units on loopback fakes, the scripts as the argument
// vectors they were started with.
class ContactUnitsGolden : public WireGolden {
  protected:
    void SetUp() override {
        WireGolden::SetUp();
        moxa_script_mode_reset();
    }
    void TearDown() override {
        moxa_script_mode_reset();
        WireGolden::TearDown();
    }
    // A unit of this node: on COM1, or at 127.0.0.1 on the port.
    _hardware* unit(const char* kind, const char* id, int record_number, const char* address,
                    int port = -1) {
        _hard h = devicetest::record(kind, "ROOM101", id);
        devicetest::put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), address);
        if (port >= 0) {
            devicetest::put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
            devicetest::put(h.terminal_server_port, int(sizeof h.terminal_server_port),
                            std::to_string(port).c_str());
        }
        return add(h, record_number);
    }
    // Switches the unit of that record number as the node loop does.
    static void request(int record_number, int state) {
        _wtc* w = db_wtc_record();
        w->dwc_hard_recno = record_number;
        w->dwc_flag = state;
        BannerContactClosureOutput("v", 0);
    }
    static std::string messages(const testsupport::FakeTcpUnit& u) {
        std::string out;
        for (const std::string& m : u.received()) out += m + "\n-- message\n";
        return out;
    }
    // The arguments a script was run with: the test's root written <root>,
    // the private answer file's random name <answer file>.
    std::string arguments(const char* name) {
        std::string args = root.read("home/tollgar/bin/" + std::string(name) + ".args");
        const std::string answer = root.path() + "/home/tollgar/read.";
        for (size_t at; (at = args.find(answer)) != std::string::npos;)
            args.replace(at, args.find('|', at) - at, "<answer file>");
        return args;
    }
};

TEST_F(ContactUnitsGolden, ContactUnitsSendTheSameBytes) {
    auto g = golden("contact_units", "The contact and relay units' bytes (wire_golden_test.cpp).");

    // Serial boards: a 232IOEXT output at addresses 1, 2 and 4 of one port,
    // then a relay board.
    _hardware* outputs[] = {unit("WIRED CC O", "OUT1", 1, "1"), unit("WIRED CC O", "OUT2", 2, "2"),
                            unit("WIRED CC O", "OUT4", 3, "4")};
    for (_hardware* d : outputs) ASSERT_GE(BannerOpenPort(d, 1), 0);
    pty.device_read();
    request(1, 1);
    request(2, 0);
    request(3, 1);
    request(1, 0);
    g.add("board_outputs", pty.device_read());
    banner_free_hardware();
    _hardware* relay_board = unit("WIRED DR  ", "RELAY", 4, "3");
    ASSERT_GE(BannerOpenPort(relay_board, 1), 0);
    pty.device_read();
    request(4, 1);
    request(4, 0);
    g.add("relay_board", pty.device_read());
    banner_free_hardware();

    {
        // A Dataprobe unit: its greeting and the output's first state when
        // the connection opens, then on and off.
        testsupport::FakeTcpUnit probe(testsupport::FakeTcpUnit::dataprobe(0x0100), false);
        testsupport::ClockDriver clock([&] { return probe.idle(); });
        _hardware* out = unit("DR IPIO8 O", "IPIO OUT", 5, "5", probe.port());
        std::memcpy(out->user_name, "admin", 5);
        std::memcpy(out->password, "secret", 6);
        ASSERT_TRUE(testsupport::eventually([&] {
            BannerOpenPort(out, 1);
            return out->connection_state != 1;
        }));
        ASSERT_TRUE(testsupport::eventually([&] { return probe.received().size() >= 2; }));
        request(5, 1);
        ASSERT_TRUE(testsupport::eventually([&] { return probe.received().size() >= 3; }));
        request(5, 0);
        ASSERT_TRUE(testsupport::eventually([&] { return probe.received().size() >= 4; }));
        g.add("dataprobe", messages(probe));
        banner_free_hardware();
    }

    // The iBoot switch: on, off and a query, each one request.
    for (const int state : {1, 0, -1}) {
        testsupport::FakeTcpUnit iboot(
            testsupport::FakeTcpUnit::http(
                "HTTP/1.1 200 OK\r\n\r\n<html><status>1</status></html>\r\n"),
            true);
        configure("TGBANNER_IBOOT_PORT " + iboot.port_text() + "\n");
        _hardware* d = unit("DR IBOOT  ", "IBOOT", 6, "1", 80);
        const int result = tgbanner_iboot_http(d, state);
        g.add("iboot/state_" + std::to_string(state),
              "result=" + std::to_string(result) + "\n" + messages(iboot));
        banner_free_hardware();
    }

    // A Moxa module over REST: a relay written, the inputs read.
    root.write("etc/tollgar/use_adcmoxa_script", "1");
    root.write("etc/tollgar/use_adc_moxa_script", "0");
    moxa_script_mode_reset();
    {
        testsupport::FakeTcpUnit moxa(
            testsupport::FakeTcpUnit::http(
                "HTTP/1.1 200 OK\r\nContent-Length: 56\r\n\r\n"
                "{\"io\":{\"di\":[{\"diIndex\":0,\"diStatus\":1}]}}      "),
            true);
        configure("MOXA_REST_PORT " + moxa.port_text() + "\n");
        int found = 0;
        _hardware* relay = unit("DR MOXAOUT", "MOXA3", 7, "3", 0);
        const int wrote = BannerMoxaCommand(2, relay, 1, &found, nullptr, 0);
        _hardware* inputs = unit("DD MOXAIN ", "MOXA IN", 8, "1", 0);
        int states[20] = {};
        const int read = BannerMoxaCommand(1, inputs, 0, nullptr, states, 20);
        g.add("moxa_rest", "write=" + std::to_string(wrote) + " read=" + std::to_string(read) +
                               " input0=" + std::to_string(states[0]) + "\n" + messages(moxa));
        banner_free_hardware();
    }

    // The scripts (no flag file): a Moxa read, an Avigilon door status and
    // a door contact switched.
    std::filesystem::remove(root.file("etc/tollgar/use_adcmoxa_script"));
    std::filesystem::remove(root.file("etc/tollgar/use_adc_moxa_script"));
    moxa_script_mode_reset();
    testsupport::write_argument_script(root, "adcmoxa.sh", "{\"diIndex\":0,\"diStatus\":1}");
    testsupport::write_argument_script(root, "tgacm.sh",
                                       "<doors>FRONT<status>Open</status></doors>");
    _hardware* in = unit("DD MOXAIN ", "MOXA IN", 9, "1", 0);
    int states[20] = {};
    BannerMoxaCommand(1, in, 0, nullptr, states, 20);
    _hardware* door = unit("DD AVIIACM", "DOOR 1", 10, "1", 0);
    std::strcpy(door->door_reference, "FRONT");
    std::memcpy(door->password, "s3cret", 6);
    int found = 0;
    BannerAvigilonCommand(1, door, 0, &found);
    BannerAvigilonCommand(2, door, 1, &found);
    g.add("moxa_script", arguments("adcmoxa.sh"));
    g.add("avigilon_script", arguments("tgacm.sh"));
    expect_golden(g);
}

}  // namespace
