// Fuzz target: SMDR call records and the Valcom configuration file. The input
// is a configuration file (up to the first NUL byte), handed over as the
// "SYS UPDATE" reload reads it, then call records, one a line, each parsed on
// its own and handled on local tables as the server's engine handles the
// records a node queues. Parsed fields end inside their buffers, stations are
// blank-padded to 20 and operations carry no trailing blank; no record, short
// or long, is read past its end.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/system/wtc.h"
#include "drivers/links/smdr.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr const char* kDevice = "VALCOM1";

// The local tables, opened once per process; false when they cannot be.
bool tables_open(const std::string& root) {
    static const bool open = [&root] {
        const std::string cfg = root + "/smdr_fuzz.cfg";
        std::ofstream(cfg, std::ios::binary | std::ios::trunc) << "HOME " << root << "/valcom\n";
        config_set_file(cfg.c_str());
        isam_sqlite_set_path((root + "/smdr_fuzz.db").c_str());
        std::memcpy(db_system_code, "ABC", 4);
        return db_wtc_init() == 0 && db_bann_init() == 0 && db_list_init() == 0 &&
               db_session_init() == 0 && db_bvar_init() == 0;
    }();
    return open;
}

void clear_sessions() {
    while (db_session_start_raw_local() > 0)
        if (db_session_delete() <= 0) break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = fuzz::private_root();
    log_set_suppressed(1);
    if (size > 8192) return 0;
    fuzz::Reader in{data, size};
    const std::string configuration = in.text();
    const std::string records = in.rest();

    size_t start = 0;
    for (int n = 0; n < 16 && start <= records.size(); ++n) {
        size_t end = records.find('\n', start);
        if (end == std::string::npos) end = records.size();
        const std::string line = records.substr(start, end - start);
        start = end + 1;
        smdr_record r;
        std::memset(&r, 'x', sizeof r);
        SMDRParseRecord(line.c_str(), &r);
        FUZZ_CHECK(std::memchr(r.date, 0, sizeof r.date) && std::memchr(r.time, 0, sizeof r.time));
        FUZZ_CHECK(std::strlen(r.originator) == 20 && std::strlen(r.destination) == 20);
        const size_t op = strnlen(r.operation, sizeof r.operation);
        FUZZ_CHECK(op < sizeof r.operation && (op == 0 || r.operation[op - 1] != ' '));
    }

    if (!tables_open(root)) return 0;
    clear_sessions();
    {
        const std::string folder = root + "/valcom/update";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/ccinfo.txt", std::ios::binary | std::ios::trunc) << configuration;
    }
    ValcomSMDRSysUpdate(kDevice);
    start = 0;
    for (int n = 0; n < 8 && start < records.size(); ++n) {
        size_t end = records.find('\n', start);
        if (end == std::string::npos) end = records.size();
        const std::string line = records.substr(start, end - start);
        start = end + 1;
        FUZZ_CHECK(SMDRHandleRecord(kDevice, "SMDR.PAGES", line.c_str()) == 0);
    }
    return 0;
}
