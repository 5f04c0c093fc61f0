// What the command-line commands share (see cli_support.h).
#include "server/cli_support.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/strings.h"
#include "foundation/system.h"
#include "server/server.h"
#include "server/store.h"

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
            bool ok = false, flag = false;
            for (const std::string& k : known) {
                ok = ok || k == name;
                flag = flag || k == name + "!";
            }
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

bool to_int(const std::string& text, long low, long high, long* out) {
    return whole_number_in(text, low, high, out);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "tgserver: %s\n", message.c_str());
    return 2;
}

int failure(const std::string& message) {
    fail(message);
    return 1;
}

bool database_exists(const std::string& db, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(db, ec)) return true;
    *error = "no database " + db + " (a new one is made with 'tgserver init --db " + db + "')";
    return false;
}

bool open_store(ServerStore& store, const Args& a, std::string* error) {
    const auto it = a.options.find("db");
    if (it == a.options.end() || it->second.empty()) {
        *error = "--db FILE is required";
        return false;
    }
    return database_exists(it->second, error) && store.open(it->second, error);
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

// Whether a "tgserver engine" runs on the database: it holds the lock of the
// file beside it. Read from the kernel's lock table, so that looking takes no
// lock that an engine starting at this moment would find taken.
bool engine_running(const std::string& db) {
    struct stat st;
    if (stat((db + ".engine.lock").c_str(), &st) != 0) return false;
    char want[64];
    std::snprintf(want, sizeof want, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line
        // has "->" after the number and holds nothing.
        std::istringstream words(line);
        std::string number, type, mode, access, pid, file;
        words >> number >> type >> mode >> access >> pid >> file;
        if (type == "FLOCK" && file == want) return true;
    }
    return false;
}
