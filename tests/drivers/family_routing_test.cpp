// Which sign family each device kind reaches, for every kind of the kinds
// table and every place in the engine that chooses a family by kind: the
// server display's family row, the node's display of a "VB" record, the
// first and a later clear, the clock, the lost-connection sign, the run
// sequence refresh, the run-sequence text of the slots, the sign check's
// test message and the speaker frame. The routers do not agree kind for
// kind (a browser sign is a text sign for the clear and a browser row for
// the display), so each is pinned on its own.
//
// Each router runs against recording drivers that note every writer called
// and what it was handed (a family whose module calls its writer itself has
// its row's steps faked, noting what the module hands that writer); golden/routing.txt holds one section per kind
// with one line per router ("-" where the router sends nothing). A change in
// which family takes a kind, or in what that family is handed, fails here.
// A kind the kinds table gives no code (no hardware record can name it) has
// its family row only. The lost-client notice's routers are pinned kind by
// kind in tests/commands/lost_client_golden_test.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/system/wtc.h"
#include "drivers/signs/alpha_sign.h"
#include "drivers/signs/browser_sign.h"
#include "drivers/signs/color_cell_sign.h"
#include "drivers/signs/cree_sign.h"
#include "drivers/drivers.h"
#include "drivers/media/ip_speaker.h"
#include "drivers/signs/phoenix_sign.h"
#include "drivers/signs/sign_driver_support.h"
#include "drivers/signs/sign_writers.h"
#include "drivers/signs/sunrise_sign.h"
#include "drivers/signs/virtual_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/hardware/node_sync.h"
#include "engine/display/display_command.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/sign_clear.h"
#include "engine/sign/sign_clock.h"
#include "engine/state/device_drivers.h"
#include "engine/state/lost_connection_texts.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/engine/server_engine_fixture.h"
#include "tests/support/pending_values.h"
#include "tests/support/wire_recorder.h"

namespace {

// What the writers were handed, in call order: "entry[text]".
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
void note(const char* entry, const char* text) {
    calls().push_back(std::string(entry) + "[" + (text ? text : "") + "]");
}

// Every writer a family router can reach, recording.
void register_recorders() {
    SignWriters w{};
    w.send_to_banb = [](_hardware*, const char* t, int, int) { note("banb", t); };
    w.send_to_banc = [](_hardware*) { note("banc", color_cell_sign_text()); };
    w.send_to_phoenix = [](_hardware*, const char* t, int, int) { note("phoenix", t); };
    w.send_to_hx = [](_hardware*, const char* t, int, int, int, const SignRun&) {
        note("hx", t);
        return 0;
    };
    w.send_to_prolite = [](_hardware*, const char* t, int, int, int, const SignRun&) {
        note("prolite", t);
        return 0;
    };
    w.send_data_to_hx = [](_hardware*, const char* t, int, int) {
        note("hx_data", t);
        return 0;
    };
    w.send_data_to_prolite = [](_hardware*, const char* t, int, int) {
        note("prolite_data", t);
        return 0;
    };
    sign_writers_register(w);
    DeviceDrivers d{};
    d.send_to_virtual = [](_hardware*, const char* t, int, int) {
        note("virtual", t);
        return 0;
    };
    d.browser_sign_create_html = [](_hardware*, int slot) {
        note("browser_html", std::to_string(slot).c_str());
        return 0;
    };
    d.browser_goto_url = [](const char* page, const char* profile, int, int, int full) {
        note("browser_url",
             (std::string(page) + "|" + profile + "|" + std::to_string(full)).c_str());
    };
    device_drivers_register(d);
    EngineServices e{};
    e.send_to_banner_node = [](_hardware*, const char* t, int, int) {
        note("node", t);
        return 0;
    };
    engine_services_divert(e);

    // The families whose modules call their writers themselves: their rows
    // note what the module hands its writer instead.
    std::vector<SignFamily> rows(sign_families().begin(), sign_families().end());
    for (SignFamily& row : rows) {
        if (row.by_record_kind == rcd_sign_record)
            row.by_record_kind = [](_hardware*, const SignRecordText& r) { note("cree", r.message); };
        if (row.by_record_kind == daktronics_sign_record)
            row.by_record_kind = [](_hardware*, const SignRecordText& r) {
                note("daktronics", r.message);
            };
        if (row.by_record_kind == sunrise_sign_record)
            row.by_record_kind = [](_hardware*, const SignRecordText& r) {
                note("sunrise", r.message);
            };
        if (row.by_record_kind == ip_speaker_record)
            row.by_record_kind = [](_hardware*, const SignRecordText& r) {
                note("ipspeaker", r.message);
            };
        if (row.lost_connection == rcd_sign_lost_connection)
            row.lost_connection = [](_hardware* d, const char* text) {
                if (d->port_handle >= 0) note("cree", text);
            };
    }
    sign_families_register(rows.data(), int(rows.size()));
}

// The display's family row, by its show routine.
const char* row_name(const SignFamily* row) {
    if (!row) return "-";
    const struct {
        void (*show)(_hardware*, int, int, int);
        const char* name;
    } rows[] = {
        {signage_platform_show, "signage_platform"},
        {browser_sign_show, "browser_sign"},
        {alpha_sign_show, "alpha"},
        {betabrite_sign_show, "betabrite"},
        {media_player_show, "media_player"},
        {phoenix_sign_show, "phoenix"},
        {phoenix5010_sign_show, "phoenix5010"},
        {color_cell_sign_show, "color_cell"},
        {ticker_display_show, "ticker"},
        {text_sign_show, "text_sign"},
    };
    for (const auto& r : rows)
        if (row->show == r.show) return r.name;
    return "fallback (adaptive through the node)";
}

class FamilyRouting : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        // The message whose slot the run-sequence routers read.
        file_message("ROUTE");

        platform::clock_set_fake(1709993100);  // Saturday 9 March 2024, 14:05 UTC
        banner_update_current_time();
        set_board_time_reset();
        testsupport::forget_pending_work_values();
    }
    void TearDown() override {
        banner_free_lost_connection_texts();
        ServerEngineTest::TearDown();
    }
    // A device of the kind on this node, its port taken as open.
    _hardware* device_of(int kind, const char* code) {
        banner_free_hardware();
        _hard h = devicetest::record(code, "ROOM101", "SIGN");
        std::memcpy(h.atch_dev_adr, "01", 3);
        *db_hard_record() = h;
        const int r = db_hard_add();
        EXPECT_GT(r, 0);
        _hardware* d = add(h, r);
        EXPECT_EQ(int(d->kind), kind) << code;
        // The writers record; what the engine writes to the port itself
        // (a control unit, a line printer) goes nowhere. The port is the
        // device's own: the device list closes it with the device.
        d->port_handle = open("/dev/null", O_WRONLY);
        EXPECT_GE(d->port_handle, 0);
        // Its node's client is up, as on a node that has synced.
        d->client_connected = 1;
        d->client_pid = 42;
        return d;
    }
    // What one router sent: the calls, or "-".
    static std::string taken() {
        std::string out;
        for (const std::string& c : calls()) out += (out.empty() ? "" : " ") + c;
        calls().clear();
        return out.empty() ? "-" : out;
    }
};

TEST_F(FamilyRouting, EveryKindReachesTheSameFamilyByEveryRouter) {
    // The server display's rows, as the drivers' library registers them.
    std::vector<std::string> rows(DEVICE_KIND_COUNT);
    devices_register_delivery_drivers();
    for (int kind = 0; kind < DEVICE_KIND_COUNT; ++kind)
        rows[kind] = row_name(sign_family_of(kind));
    // Every router walks the same family rows; the writers they reach record.
    device_drivers_reset();
    sign_writers_reset();
    devices_register_delivery_drivers();
    register_recorders();

    testsupport::GoldenFile golden(
        std::string(TG_GOLDEN_DIR) + "/routing.txt",
        "Which family each device kind reaches, router by router: family_routing_test.cpp.\n"
        "Regenerate only with TG_UPDATE_GOLDEN=1, and say why in the commit.",
        testsupport::GoldenFile::Wrap::lines);
    for (int kind = 0; kind < DEVICE_KIND_COUNT; ++kind) {
        char code[17] = {};
        HardwareKindCode(code, kind);
        std::string lines = "family=" + rows[kind] + "\n";
        if (code[0] == '\0' || HardwareKindIndex(code) != unsigned(kind)) {
            golden.add(std::to_string(kind) + " (no code)", lines);
            continue;
        }
        _hardware* d = device_of(kind, code);
        calls().clear();

        // The node's display of a "VB" record made for this kind: a text in
        // slot 1, the run sequence, blanking and a sound.
        _wtc& w = *db_wtc_record();
        std::memset(&w, 0, sizeof w);
        std::memcpy(w.dwc_rec_type, "VB", 3);
        w.dwc_record_num = d->record_number;
        std::memcpy(w.dwc_return_node, code,
                    std::min(sizeof w.dwc_return_node - 1, std::strlen(code)));
        std::strcpy(w.dwc_msg_buffer, "BHELLO");
        std::strcpy(w.dwc_sequence, "AB");
        std::strcpy(w.dwc_data, "DATA");
        w.dwc_operation = 1;
        w.dwc_message_type = 0x0E;
        w.dwc_sound_with_message = 2;
        banner_display_command();
        lines += "display=" + taken() + "\n";

        d->cleared_once = 0;
        banner_clear(d);
        lines += "clear_first=" + taken() + "\n";
        banner_clear(d);
        lines += "clear_later=" + taken() + "\n";

        set_board_time(d, 14 * 3600 + 5 * 60);
        lines += "clock=" + taken() + "\n";

        // The texts live as long as the device list.
        driverstest::set_numbered_lost_texts("LOST");
        banner_show_lost_connection();
        lines += "lost_connection=" + taken() + "\n";

        // The run sequence with the message in slot 1.
        lines += "slot_loaded=" + std::to_string(load_banner_data(d, 1, 1, -1, 0)) + "\n";
        d->update = 1;
        update_seq_numbers(d);
        lines += "sequence_refresh=" + taken() + "\n";

        char sequence[128] = "", labels[64] = "";
        update_seq_numbers_inline(sequence, labels, d, -1, 0);
        lines += "sequence_text=" + std::string(sequence) + "|" + labels + "\n";
        // Three slots run newest first, the extra file asked for: the order
        // and the extra file's entry in the family's text.
        if (d->display_slots && d->slot_count > 3) {
            for (const int slot : {0, 2, 3}) {
                _board& b = d->display_slots[slot];
                b.record = 7;
                b.display_state = 0;
                b.sequence_exclude = 0;
                b.start_time = 100 + 50 * slot;
            }
            update_seq_numbers_inline(sequence, labels, d, -1, 0x4000);
            lines += "sequence_extra=" + std::string(sequence) + "|" + labels + "\n";
        }
        calls().clear();

        banner_detect_test_message(d, "TEST", "", "", "", 0);
        lines += "sign_check=" + taken() + "\n";

        // The speaker frame of each sound code a record may carry.
        lines += "speaker=";
        for (const int sound : {1, 2, 15}) {
            char speaker[50] = "";
            d->pending_sound = sound;
            const int result = sign_sound_code_format(speaker, int(sizeof speaker), d);
            lines += std::to_string(sound) + ":" + std::to_string(result) + "[" + speaker + "] ";
        }
        lines += "\n";
        calls().clear();

        golden.add(std::to_string(kind) + " " + code, lines);
    }
    const std::string differs = golden.check();
    EXPECT_EQ(differs, "");
    if (testsupport::golden_update()) GTEST_SKIP() << "routing.txt written";
}

}  // namespace
