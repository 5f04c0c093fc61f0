// A node's own programs, as a program of its own, for the road tests: it
// connects to a running tgserver as the node, with the library's client
// side of the link, as every program of a node does.
//
// DIR (--root) is the node's own installation root: its node name is N
// whatever the test's root names.
//
//   tg_node_tool --root DIR --port P --node N hotkey --message NAME [--pin PIN]
//       The desktop hot key's command tool: asks the server's banner process
//       to launch the key's message by queuing "LD" (the message name as its
//       text, the sending PIN) for the server's own node. Prints the
//       request's record number.
//   tg_node_tool --root DIR --port P --node N stay
//       A node's client: syncs as a whole (the server gives the sync to its
//       engine, which marks the node's devices connected), prints "synced"
//       and polls for its records until it is killed or the link fails. It
//       prints the text of each display record it is given ("VB TEXT", its
//       line letter first, restored as a virtual sign restores it when it
//       travels scrambled), a line each, as it comes.
//
// The exit code is 0 done, 1 the link failed, 2 a bad command line.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/request.h"
#include "database/link/scrambler.h"
#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: tg_node_tool --root DIR --port P --node N hotkey --message NAME "
                 "[--pin PIN]\n"
                 "       tg_node_tool --root DIR --port P --node N stay\n");
    return 2;
}

long g_pid = 0, g_wpid = 0;

// The handshake and the tables a node opens; false when the link failed.
bool connect_as(const std::string& root, const std::string& port, const std::string& node) {
    platform::set_root_dir(root);
    config_reset_home();
    system_set_node_name(node.c_str());
    CreateBannerEvents();
    CreateBannerMutex();
    ClientSockResetAlternate();
    talvik_compression = 2;
    talvik_send_timeout = 60;
    talvik_recv_timeout = 120;
    const char* args[] = {"-server_ip", "127.0.0.1", "-port", port.c_str()};
    char version[9] = "", clock_text[12] = "";
    return talvik_client_connect(4, args) == 0 &&
           talvik_client_recv_first_packet(version, sizeof version, &g_pid, &g_wpid, clock_text,
                                           sizeof clock_text) == 0 &&
           talvik_client_send_first_packet(talvik_compression) == 0 &&
           talvik_client_recv_sync() == 0 && db_wtc_init() == 0 && db_syspa_init() == 0;
}

// The node's idle poll; the code of the record it brought.
std::string poll_once() {
    command_wtc(WtcAction::find, WtcCommand::Idle, WtcProcess::BB, WtcProcess::BB, g_pid, g_wpid);
    return field_text(db_wtc_record()->dwc_rec_type, 2);
}

int hotkey(const std::string& message, const std::string& pin) {
    // "LD" goes to the node of the tables: the system parameters name it.
    if (db_syspa_start() <= 0) return 1;
    string_copy_pad(wtc_node_name, field_text(db_syspa_record()->node_name, 16).c_str(), 16);
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    string_copy_pad(w->dwc_from_pin, pin.c_str(), sizeof w->dwc_from_pin);
    string_copy_max(wtc_pending_text, message.c_str(), sizeof wtc_pending_text);
    if (command_wtc(WtcAction::add, WtcCommand::LD, WtcProcess::BB, WtcProcess::BB, g_pid,
                    g_wpid) != 0)
        return 1;
    std::printf("%d\n", db_wtc_getcur());
    return 0;
}

// The text a display record brings, as the virtual sign shows it: its line
// letter, then the text, restored when it travels scrambled.
std::string display_text(const _wtc& w) {
    std::string text(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer));
    if (!(w.dwc_message_type & 4) || text.size() < 2) return text;
    std::vector<char> restored(text.begin() + 1, text.end());
    restored.resize(sizeof w.dwc_msg_buffer, '\0');
    if (SystemScrambleMessage(2, restored.data(), int(restored.size()) - 1) != 0)
        return text.substr(0, 1) + "<not a scramble>";
    return text.substr(0, 1) + restored.data();
}

int stay(const std::string& node) {
    std::snprintf(wtc_pending_text, sizeof wtc_pending_text,
                  " IP=127.0.0.1 USERNAME=tool NODENAME=%s  SCRAMBLE=TRUE ", node.c_str());
    db_wtc_record()->dwc_record_num = -1;  // the whole node, as the node loop asks
    if (command_wtc(WtcAction::add, WtcCommand::SY, WtcProcess::BB, WtcProcess::BB, g_pid,
                    g_wpid) != 0)
        return 1;
    // The sync's records up to the closing "HS" (flag 0).
    for (;;) {
        const std::string code = poll_once();
        if (tio_link_failed()) return 1;
        if (code == "HS" && db_wtc_record()->dwc_flag == 0) break;
    }
    std::printf("synced\n");
    std::fflush(stdout);
    while (!tio_link_failed()) {
        if (poll_once() != "VB") continue;
        std::printf("VB %s\n", display_text(*db_wtc_record()).c_str());
        std::fflush(stdout);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
            options[argv[i] + 2] = argv[i + 1];
            ++i;
        } else
            words.push_back(argv[i]);
    }
    if (words.size() != 1 || !options.count("root") || !options.count("port") ||
        !options.count("node"))
        return usage();
    const bool is_hotkey = words[0] == "hotkey";
    if (!is_hotkey && words[0] != "stay") return usage();
    if (is_hotkey && (!options.count("message") || options["message"].size() > 30)) return usage();
    scrambler_register_system();
    if (!connect_as(options["root"], options["port"], options["node"])) {
        std::fprintf(stderr, "tg_node_tool: the link to the server failed\n");
        return 1;
    }
    return is_hotkey ? hotkey(options["message"], options.count("pin") ? options["pin"] : "")
                     : stay(options["node"]);
}
