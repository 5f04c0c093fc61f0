// The server's side of a delivery, as a program of its own: it opens the
// SQLite store that a running tgserver serves (in its own process, as the
// server's operator commands do), builds the device with the id from its
// hardware record and hands the text to send_to_banner_node, which queues
// what the device's route and kind need. The node's client is taken as
// connected: the server knows it is, this program does not ask.
//
//   tg_deliver_tool --db FILE --root DIR --device ID --text TEXT
//                   [--seq N] [--flags F] [--times N]
//
// DIR becomes this program's installation root (its configuration names
// the tables).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "database/isam/sqlite_engine.h"
#include "database/link/scrambler.h"
#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/node_delivery.h"
#include "foundation/company.h"
#include "foundation/config.h"

namespace {

int fail(const std::string& text) {
    std::fprintf(stderr, "tg_deliver_tool: %s\n", text.c_str());
    return 2;
}

std::string trimmed(const char* field, size_t n) {
    std::string s(field, strnlen(field, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strncmp(argv[i], "--", 2) != 0)
            return fail(std::string("bad argument ") + argv[i]);
        options[argv[i] + 2] = argv[i + 1];
    }
    for (const char* required : {"db", "root", "device", "text"})
        if (!options.count(required)) return fail(std::string("--") + required + " is required");

    setenv("TOLLGAR_ROOT", options["root"].c_str(), 1);
    const std::filesystem::path home = get_home_directory(nullptr, 0);
    std::filesystem::create_directories(home);
    std::ofstream(home / "tollgar.cfg") << "SYSPISAM /home/tollgar/database/syspisam\n"
                                           "WTCISAM /home/tollgar/database/wtcisam\n"
                                           "HARDISAM /home/tollgar/database/hardisam\n"
                                           "BANNISAM /home/tollgar/database/bannisam\n";
    isam_sqlite_set_path(options["db"].c_str());
    talvik_link_mode = 0;
    // Texts for encrypted displays go scrambled, as the server's own do.
    scrambler_register_system();
    program_type = 1024;
    if (db_syspa_init() != 0 || db_wtc_init() != 0 || db_hard_init() != 0 || db_bann_init() != 0)
        return fail("cannot open the tables of " + options["db"]);
    // The store's records carry no system code: neither do the requests.
    db_system_code[0] = '\0';

    _hardware* device = nullptr;
    for (int r = db_hard_start_raw(); r > 0 && !device; r = db_hard_next_raw()) {
        const _hard& rec = *db_hard_record();
        if (trimmed(rec.deviceid, sizeof rec.deviceid) == options["device"])
            device = load_hardware_from(rec, nullptr, db_hard_getcur(), 0, 1);
    }
    if (!device) return fail("unknown device '" + options["device"] + "'");
    device->client_connected = 1;
    device->client_pid = 1;

    const int times = options.count("times") ? std::atoi(options["times"].c_str()) : 1;
    const int seq = options.count("seq") ? std::atoi(options["seq"].c_str()) : 0;
    const int flags = options.count("flags") ? std::atoi(options["flags"].c_str()) : 4;
    for (int i = 0; i < times; ++i)
        send_to_banner_node(device, options["text"].c_str(), seq, flags);
    banner_free_hardware();
    db_wtc_close();
    db_hard_close();
    db_bann_close();
    db_syspa_close();
    return 0;
}
