// Fuzz target: the client API's replies. The input is what a client API
// answers (its greeting, then its reply to the command), given by a loopback
// peer that the hardware record names; the command is sent and the replies
// read as a node does.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "database/isam/sqlite_engine.h"
#include "database/link/tio.h"
#include "database/records/hardware_record.h"
#include "database/tables/devices/hard.h"
#include "drivers/links/client_api.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/loopback_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    static fuzz::LoopbackAnswer* client = new fuzz::LoopbackAnswer;
    log_set_suppressed(1);
    // The hardware table's record buffer (a local table in the private root).
    static const bool open = [] {
        const std::string& root = fuzz::private_root();
        std::ofstream(root + "/fuzz_tables.cfg") << "HARDISAM /home/tollgar/database/hardisam\n";
        config_set_file((root + "/fuzz_tables.cfg").c_str());
        isam_sqlite_set_path((root + "/tables.db").c_str());
        talvik_link_mode = 0;
        return db_hard_record() || db_hard_init() == 0;
    }();
    if (!open || !db_hard_record() || size > 2048) return 0;
    _hard& r = *db_hard_record();
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.terminal_server_ip, sizeof r.terminal_server_ip, "127.0.0.1");
    std::snprintf(r.terminal_server_port, sizeof r.terminal_server_port, "%d", client->port());
    std::snprintf(r.node_name, sizeof r.node_name, "DESK1");
    client->set_answer(std::string(reinterpret_cast<const char*>(data), size));
    const int sent = HardwareSendInformationToClientAPI("SHOW\n", 1, 0, nullptr);
    FUZZ_CHECK(sent == 0 || sent == 1);
    return 0;
}
