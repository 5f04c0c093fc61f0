// The device tests' fixture (see device_fixture.h).
#include "tests/engine/device_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "database/isam/sqlite_engine.h"
#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "drivers/signs/sign_writers.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/device_list_build.h"
#include "engine/state/engine_clock.h"
#include "engine/node/banner_main.h"
#include "engine/ports/sign_checks.h"
#include "engine/sign/engine_services.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_identity.h"
#include "foundation/company.h"
#include "foundation/strings.h"

namespace devicetest {

namespace {

void record_call(const char* entry, const char* text) {
    drivers().calls.push_back(std::string(entry) + " " + (text ? text : ""));
}

// A write the recording writer took as the sign's own writer would: a sign
// whose family leaves trouble by a write its line took, or by its answer, is
// out of trouble once its open port took the write (the real writers clear
// it then; an open does not).
void taken(_hardware* device) {
    if (device && device->port_handle >= 0 && HardwareTroubleEnd(device) != TroubleEnd::by_open)
        HardwareClearSystemAlert(device);
}

void register_recording_drivers() {
    SignWriters w{};
    w.send_to_banb = [](_hardware* device, const char* text, int, int) {
        record_call("banb", text);
        if (drivers().on_banb) drivers().on_banb(device, text);
        taken(device);
    };
    w.send_to_banc = [](_hardware* device) {
        record_call("banc", "");
        taken(device);
    };
    w.send_to_phoenix = [](_hardware* device, const char* text, int, int) {
        record_call("phoenix", text);
        taken(device);
    };
    // A sign check's question is no write the sign took: its answer
    // (send_data_to_*) says whether it is there.
    w.send_to_hx = [](_hardware* device, const char* text, int, int flags, int, const SignRun&) {
        record_call("hx", text);
        if (flags != kDeliverStatusAsk) taken(device);
        return 0;
    };
    w.send_to_prolite = [](_hardware* device, const char* text, int, int flags, int,
                           const SignRun&) {
        record_call("prolite", text);
        if (flags != kDeliverStatusAsk) taken(device);
        return 0;
    };
    // An answer (0) is what the sign took.
    w.send_data_to_hx = [](_hardware* device, const char*, int, int) {
        if (drivers().data_reply == 0) taken(device);
        return drivers().data_reply;
    };
    w.send_data_to_prolite = [](_hardware* device, const char*, int, int) {
        if (drivers().data_reply == 0) taken(device);
        return drivers().data_reply;
    };
    sign_writers_register(w);
    DeviceDrivers d{};
    d.send_to_virtual = [](_hardware*, const char* text, int, int) {
        record_call("virtual", text);
        return 0;
    };
    d.browser_sign_create_html = [](_hardware* device, int) {
        record_call("page", device->device_id);
        return 0;
    };
    d.inovonics_initialize = [](_hardware*) { return drivers().receiver_init; };
    d.iboot_http = [](_hardware*, int) { return drivers().iboot; };
    device_drivers_register(d);
    EngineServices e{};
    e.send_to_banner_node = [](_hardware*, const char* text, int, int) {
        record_call("node", text);
        return 0;
    };
    e.set_board_time = [](_hardware*, long seconds) {
        record_call("time", std::to_string(seconds).c_str());
    };
    engine_services_divert(e);
}

}  // namespace

Drivers& drivers() {
    static Drivers d;
    return d;
}

std::vector<std::string> calls_of(const std::string& entry) {
    std::vector<std::string> out;
    for (const std::string& c : drivers().calls)
        if (c.compare(0, entry.size() + 1, entry + " ") == 0)
            out.push_back(c.substr(entry.size() + 1));
    return out;
}

void put(char* field, int size, const char* text) {
    std::memset(field, ' ', size_t(size - 1));
    field[size - 1] = 0;
    std::memcpy(field, text, std::min<size_t>(std::strlen(text), size_t(size - 1)));
}

void fill_display_record(long record_number, const char* kind, int flags, int slot,
                         const char* text, const char* sequence) {
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    std::memcpy(w->dwc_rec_type, "VB", 3);
    w->dwc_record_num = std::int32_t(record_number);
    put(w->dwc_return_node, 16, kind);
    w->dwc_message_type = std::uint8_t(flags);
    w->dwc_operation = std::uint8_t(slot);
    std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "%s", text);
    std::snprintf(w->dwc_sequence, sizeof w->dwc_sequence, "%s", sequence);
}

_hard record(const char* kind, const char* node, const char* id) {
    _hard h{};
    std::memcpy(h.res_id, "ABC", 4);
    put(h.device_type, int(sizeof h.device_type), kind);
    put(h.node_name, int(sizeof h.node_name), node);
    put(h.deviceid, int(sizeof h.deviceid), id);
    std::memcpy(h.comm_port, "00", 3);
    return h;
}

long DeviceTest::add_media_record(long message_record, const char* id, const std::string& path) {
    _voice* v = db_voice_record();
    std::memset(v, 0, sizeof *v);
    std::memcpy(v->res_id, db_system_code, 4);
    v->dvc_owner_kind = 51;
    v->dvc_record_kind = 5;
    std::snprintf(v->dvc_related, sizeof v->dvc_related, "%11ld", message_record);
    put(v->dvc_id, int(sizeof v->dvc_id), id);
    string_copy_max(v->dvc_directory, path.c_str(), sizeof v->dvc_directory);
    return db_voice_add() > 0 ? db_voice_getcur() : 0;
}

void DeviceTest::configure(const std::string& extra) {
    // The first occurrence of a key counts: the test's own keys go first.
    enginetest::write_config(extra +
                             "SYSPISAM /home/tollgar/database/syspisam\n"
                             "WTCISAM /home/tollgar/database/wtcisam\n"
                             "HARDISAM /home/tollgar/database/hardisam\n"
                             "BANNISAM /home/tollgar/database/bannisam\n"
                             "VOICISAM /home/tollgar/database/voicisam\n"
                             "COM1_DEVICE " +
                             pty.port_path() + "\n");
}

void DeviceTest::SetUp() {
    EngineTest::SetUp();
    configure("");
    isam_sqlite_set_path(root.file("tables.db").c_str());
    // The engine stays connected to its file while any table is open: a
    // table an earlier test left open would make this test share its tables.
    ASSERT_EQ(std::string(isam_sqlite_path()), root.file("tables.db"))
        << "a table of an earlier test is still open";
    talvik_link_mode = 0;
    banner_register_port_services();
    program_type = 1024;
    std::memcpy(db_system_code, "ABC", 4);
    ASSERT_EQ(db_syspa_init(), 0);
    ASSERT_EQ(db_wtc_init(), 0);
    ASSERT_EQ(db_hard_init(), 0);
    ASSERT_EQ(db_bann_init(), 0);
    ASSERT_EQ(db_voice_init(), 0);
    banner_set_this_node_name("ROOM101");
    system_clear_database_node();
    banner_update_current_time();
    drivers() = Drivers{};
    enginetest::reset_device_drivers();
    engine_services_reset();
    banner_device_build_forget();
    register_recording_drivers();
    board_verify_write(nullptr, 1);
    board_verify(nullptr, 0, 1);
}

void DeviceTest::TearDown() {
    banner_free_hardware();
    db_voice_close();
    db_bann_close();
    db_hard_close();
    db_wtc_close();
    db_syspa_close();
    enginetest::reset_device_drivers();
    engine_services_reset();
    EngineTest::TearDown();
}

_hardware* DeviceTest::add(const _hard& rec, int record_number) {
    return load_hardware_from(rec, GetHardwareLastRecord(), record_number, 0, 1);
}

_hardware* DeviceTest::active_sign(const char* kind, int address, int record_number) {
    _hardware* d = add(record(kind, "ROOM101", "SIGN"), record_number);
    d->device_address = address;
    d->client_connected = 1;
    d->client_pid = 42;
    return d;
}

std::string DeviceTest::reported_states() {
    std::string s;
    for (const _wtc& w : queued("us"))
        s += std::to_string(w.dwc_hard_recno) + ":" + std::to_string(w.dwc_flag) + " ";
    return s;
}

std::vector<_wtc> DeviceTest::queued(const char* code) {
    std::vector<_wtc> out;
    _wtc* w = db_wtc_record();
    const _wtc kept = *w;
    for (int r = db_wtc_start_raw(); r > 0; r = db_wtc_next_raw())
        if (std::strncmp(w->dwc_rec_type, code, 2) == 0) out.push_back(*w);
    *w = kept;
    return out;
}

}  // namespace devicetest
