// The server's display of a launched message, as a program of its own: it
// opens the SQLite store that a running tgserver serves (in its own process,
// as the server's operator commands do), builds the device list from the
// hardware records of every node, puts the device into a visual group, files
// the message for that group and hands it to display_message, which places it
// in a slot of each device the group addresses and queues what the device's
// node must show, with the devices' running orders as the server's loop
// sends them after a record. It then waits for the stop file; once that exists it stops
// the message with stop_message and sends each device marked for re-display
// its new running order, as the server's loop does. The nodes' clients are
// taken as connected: the server knows they are, this program does not ask.
//
//   tg_display_tool --db FILE --root DIR --group NAME --member ID
//                   --message NAME --text TEXT --stop-file PATH
//
// DIR becomes this program's installation root (its configuration names
// the tables). It prints "shown N" after the display and "stopped N" (the
// stop's answer) at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "database/isam/sqlite_engine.h"
#include "database/link/scrambler.h"
#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "drivers/drivers.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/device_ports.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/message_display.h"
#include "engine/messaging/message_stop.h"
#include "engine/sign/sign_format.h"
#include "engine/state/server_message_fields.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/strings.h"
#include "messages/lists.h"

namespace {

int fail(const std::string& text) {
    std::fprintf(stderr, "tg_display_tool: %s\n", text.c_str());
    return 2;
}

std::string trimmed(const char* field, size_t n) {
    std::string s(field, strnlen(field, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct Table {
    int (*init)();
    int (*close)();
};
constexpr Table kTables[] = {
    {db_syspa_init, db_syspa_close}, {db_wtc_init, db_wtc_close},
    {db_hard_init, db_hard_close},   {db_bann_init, db_bann_close},
    {db_list_init, db_list_close},   {db_signs_init, db_signs_close},
    {db_date_init, db_date_close},   {db_event_init, db_event_close},
    {db_staff_init, db_staff_close}, {db_forw_init, db_forw_close},
    {db_dist_init, db_dist_close},
};

// The device joins the visual group (its sign-table membership).
int add_member(const std::string& device_id, const std::string& group) {
    _signs* s = db_signs_record();
    std::memset(s, 0, sizeof *s);
    string_copy_pad(s->dsg_deviceid, device_id.c_str(), sizeof s->dsg_deviceid);
    string_copy_pad(s->dsg_group, group.c_str(), sizeof s->dsg_group);
    string_copy_pad(s->dsg_intercom, "", sizeof s->dsg_intercom);
    return db_signs_add();
}

// Files the message for the group and leaves it current; its record number.
long file_message(const std::string& name, const std::string& group, const std::string& text) {
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    string_copy_pad(b->dbn_name, name.c_str(), sizeof b->dbn_name);
    string_copy_pad(b->dbn_directory, "ALERTS", sizeof b->dbn_directory);
    string_copy_pad(b->dbn_sign_group, group.c_str(), sizeof b->dbn_sign_group);
    std::memcpy(b->dbn_kind, "ZX", 3);
    string_copy_pad(b->dbn_status, "ACTIVE", sizeof b->dbn_status);
    string_copy_max(b->dbn_text, text.c_str(), sizeof b->dbn_text);
    b->dbn_visible = 1;
    b->dbn_display_flag = 1;
    const int r = db_bann_add();
    if (r <= 0 || db_bann_setcur(r) <= 0) return 0;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strncmp(argv[i], "--", 2) != 0)
            return fail(std::string("bad argument ") + argv[i]);
        options[argv[i] + 2] = argv[i + 1];
    }
    for (const char* required : {"db", "root", "group", "member", "message", "text", "stop-file"})
        if (!options.count(required)) return fail(std::string("--") + required + " is required");

    setenv("TOLLGAR_ROOT", options["root"].c_str(), 1);
    const std::filesystem::path home = get_home_directory(nullptr, 0);
    std::filesystem::create_directories(home);
    std::ofstream(home / "tollgar.cfg") << "SYSPISAM /home/tollgar/database/syspisam\n"
                                           "WTCISAM /home/tollgar/database/wtcisam\n"
                                           "HARDISAM /home/tollgar/database/hardisam\n"
                                           "BANNISAM /home/tollgar/database/bannisam\n"
                                           "LISTISAM /home/tollgar/database/listisam\n"
                                           "SIGNISAM /home/tollgar/database/signisam\n"
                                           "DATEISAM /home/tollgar/database/dateisam\n"
                                           "EVNTISAM /home/tollgar/database/evntisam\n"
                                           "STAFISAM /home/tollgar/database/stafisam\n"
                                           "FORWISAM /home/tollgar/database/forwisam\n"
                                           "DISTISAM /home/tollgar/database/distisam\n";
    isam_sqlite_set_path(options["db"].c_str());
    talvik_link_mode = 0;
    scrambler_register_system();
    devices_register_delivery_drivers();
    program_type = 1024;
    for (const Table& t : kTables)
        if (t.init() != 0) return fail("cannot open the tables of " + options["db"]);
    // The store's records carry no system code: neither do the requests.
    db_system_code[0] = '\0';
    // This program is the database node: the node the system record names.
    if (db_syspa_start_raw() <= 0 || !db_syspa_record()->node_name[0])
        return fail("the store has no system record naming its node");
    string_copy_pad(wtc_node_name, trimmed(db_syspa_record()->node_name, 16).c_str(),
                    sizeof wtc_node_name);
    system_forget_database_node();

    if (ListFindSignGroup(options["group"].c_str()) <= 0 &&
        ListCreateSignGroup(options["group"].c_str(), "road") <= 0)
        return fail("cannot create the group " + options["group"]);
    if (add_member(options["member"], options["group"]) <= 0)
        return fail("cannot add the member " + options["member"]);

    _hardware* member = nullptr;
    for (int r = db_hard_start_raw(); r > 0; r = db_hard_next_raw()) {
        const _hard rec = *db_hard_record();
        _hardware* d = load_hardware_from(rec, GetHardwareLastRecord(), r, 0, 1);
        if (!d) continue;
        d->client_connected = 1;
        d->client_pid = 1;
        if (trimmed(rec.deviceid, sizeof rec.deviceid) == options["member"]) member = d;
    }
    if (!member) return fail("unknown device '" + options["member"] + "'");
    banner_prepare_groups();

    // The engine's clock, as the server's loop keeps it: a slot's start time
    // is taken from it, and the run sequence names only slots that started.
    banner_update_current_time();
    const long record = file_message(options["message"], options["group"], options["text"]);
    if (record <= 0) return fail("cannot file the message");
    // The message's texts, formatted for the member as the server's message
    // processor formats them before the display.
    init_text_buffers(member);
    sign_format_input_from_record();
    format_message();
    terminate_text_buffers();
    char group[31];
    string_copy_pad(group, options["group"].c_str(), sizeof group);
    int shown = 0;
    display_message(1, nullptr, -1, 0, 0, group, 0, 0, 0, 0, 0, &shown, "", 0, 0, 0, 0);
    // The server's loop sends the running orders after each record it
    // handled: the signs that show a program of their slots (Sunrise) get it.
    update_seq_numbers(nullptr);
    std::printf("shown %d\n", shown);
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(options["stop-file"])) {
        if (std::chrono::steady_clock::now() > deadline) return fail("no stop file");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The loop's passes meanwhile: a sign that waits for its next check
        // time (Sunrise) gets its running order once that has come.
        banner_update_current_time();
        update_seq_numbers(nullptr);
    }
    db_bann_setcur(int(record));
    const int stopped = stop_message(record, nullptr, -1, -1, 0, 1, 0);
    update_seq_numbers(nullptr);
    std::printf("stopped %d\n", stopped);

    banner_free_hardware();
    for (const Table& t : kTables) t.close();
    return 0;
}
