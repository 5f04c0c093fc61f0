// What the command-line commands share (see cli_support.h).
#include "server/cli_support.h"

#include <arpa/inet.h>
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/isam/sqlite_engine.h"
#include "foundation/code_page.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "server/database_file.h"
#include "server/file_lock.h"
#include "server/operator_text.h"
#include "server/server.h"
#include "server/store.h"
#include "server/store_writer.h"

bool parse(int argc, char** argv, int first, const std::vector<std::string>& known, Args* out,
           std::string* error) {
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            out->help = true;
            continue;
        }
        if (a.rfind("--", 0) == 0) {
            const std::string name = a.substr(2);
            bool ok = false, flag = false, again = false;
            for (const std::string& k : known) {
                ok = ok || k == name;
                flag = flag || k == name + "!";
                again = again || k == name + "+";
            }
            if ((ok || flag) && out->options.count(name)) {
                *error = "option " + a + " is given twice";
                return false;
            }
            ok = ok || again;
            if (flag) {
                out->options[name] = "1";
                out->all.emplace_back(name, "1");
                continue;
            }
            if (!ok) {
                *error = "unknown option " + a;
                return false;
            }
            if (i + 1 >= argc) {
                *error = "option " + a + " needs a value";
                return false;
            }
            out->options[name] = argv[++i];
            out->all.emplace_back(name, argv[i]);
            continue;
        }
        out->positional.push_back(a);
    }
    return true;
}

bool required(const Args& a, const char* name, std::string* out, const char* command) {
    const auto it = a.options.find(name);
    if (it == a.options.end() || it->second.empty()) {
        fail(std::string(command) + ": --" + name + " is required");
        return false;
    }
    *out = it->second;
    return true;
}

std::string text_refusal(const char* command, const char* what, std::string_view text) {
    const std::string problem = operator_text_problem(text);
    if (problem.empty()) return "";
    return std::string(command) + ": the " + what + " " + problem;
}

std::string record_text_shown(std::string_view text) {
    return operator_text_shown(cp1252_to_utf8(text));
}

bool operator_text_to_record(const char* command, std::string* text) {
    std::string converted, error;
    if (!utf8_to_cp1252(*text, &converted, &error)) {
        fail(std::string(command) + ": " + error);
        return false;
    }
    *text = std::move(converted);
    return true;
}

bool to_int(const std::string& text, long low, long high, long* out) {
    // Digits alone, with a minus sign first at most (no blanks, no plus sign).
    return whole_number_in(text, low, high, out);
}

bool ipv4_address_ok(const std::string& text) {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

int fail(const std::string& message) {
    // What the operator gave is echoed in many of these lines: its control
    // bytes are shown as escapes, never sent to the terminal as commands.
    std::fprintf(stderr, "tgserver: %s\n", operator_text_shown(message).c_str());
    return 2;
}

int failure(const std::string& message) {
    fail(message);
    return 1;
}

int fail_for(DatabaseFault fault, const std::string& message) {
    switch (fault) {
        case DatabaseFault::read_only:
        case DatabaseFault::full:
        case DatabaseFault::damaged:
        case DatabaseFault::busy:
        case DatabaseFault::io:
        case DatabaseFault::cannot_open:
            return failure(message);
        default:
            return fail(message);
    }
}

int fail_change(ServerStore& store, const std::string& message) {
    return store.fault_text().empty() ? fail(message) : failure(message);
}

bool database_exists(const std::string& db, std::string* error) {
    const DatabaseFault fault = database_path_fault(db);
    if (fault == DatabaseFault::none) return true;
    *error = database_fault_text(db, fault);
    return false;
}

bool open_store(ServerStore& store, const Args& a, std::string* error, bool read_only) {
    const auto it = a.options.find("db");
    if (it == a.options.end() || it->second.empty()) {
        *error = "--db FILE is required";
        return false;
    }
    // An operator's command copies the log into the file only past the size
    // at which serve's writer starts it over: while serve runs, its writer
    // keeps the log copied, holding no writer back; a command that copied it
    // at the table engine's 4,000 pages did so after its own commit, before
    // it could say its alert was queued, and after a fan-out the copy of
    // the fan-out's log held the alert 100 to 400 ms. Without serve, the
    // last connection to close copies the whole log.
    isam_sqlite_set_log_copy_pages(StoreWriter::kDefaultRestartPages);
    return store.open(it->second, error,
                      read_only ? ServerStore::Open::read_only : ServerStore::Open::existing);
}

void fill_common(_wtc& w, const char* code, const std::string& node, const ServerDevice* device,
                 int priority) {
    std::memcpy(w.dwc_msg_destin, "BB", 3);
    std::memcpy(w.dwc_msg_source, "BB", 3);
    std::memcpy(w.dwc_rec_type, code, 2);
    server_pad_name(w.dwc_node_name, node);
    const int p = priority < 1 ? 1 : (priority > 999 ? 999 : priority);
    char text[16];
    std::snprintf(text, sizeof text, "%03d", 999 - p);
    std::memcpy(w.dwc_priority, text, 4);
    std::memcpy(w.dwc_dial_token, "   ", 4);
    if (!device) return;
    // The second node name carries the device kind's code, padded.
    server_pad_name(w.dwc_return_node, std::string(device->rec.device_type, 10));
    w.dwc_record_num = int32_t(device->recno);
    w.dwc_hard_recno = int32_t(device->recno);
    // The node finds a page's transmitter by its port and record number
    // together: without the port a page for any port but COM1 reached none.
    w.dwc_comm_port = uint8_t(device_port_number(device->rec));
}

int device_port_number(const _hard& h) {
    return std::atoi(field_text(h.comm_port, sizeof h.comm_port).c_str());
}

bool scramble_display_text(const std::string& text, char* out) {
    server_register_scrambler();
    std::vector<char> scrambled(6000, '\0');
    std::snprintf(scrambled.data(), scrambled.size(), "%s", text.c_str());
    if (SystemScrambleMessage(1, scrambled.data(), int(scrambled.size()) - 1) != 0) return false;
    const size_t n = std::strlen(scrambled.data());
    if (n > 5997) return false;
    std::memcpy(out, scrambled.data(), n + 1);
    return true;
}

bool engine_running(const std::string& db) {
    return database_lock_held(db, DatabaseRole::engine);
}

std::string tables_failure_text(const std::string& db, const std::string& otherwise) {
    const DatabaseFault fault = database_fault_of_engine(isam_sqlite_take_failure());
    return fault == DatabaseFault::none ? otherwise : database_fault_text(db, fault);
}

void keep_freed_memory() {
    // Up to 64 MB free at the top of a heap stays with the program; blocks
    // up to 4 MB (a batch of queued records, a page cache's pages) come from
    // the heap, not from a mapping of their own that each free gives back.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}
