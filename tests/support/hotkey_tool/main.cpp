// A desktop's hot-key command tool, as a program of its own: the node's hot
// key starts the suite's command tool, which asks the server's banner process
// to launch the key's message by queuing "LD" (the message name as its text,
// the sending PIN) for the server's own node. The operator's commands give
// no way to queue for that node, so the road tests use this stand-in; it
// writes the request into the store a running tgserver serves, as the
// server's own tools do.
//
//   tg_hotkey_tool --db FILE --message NAME [--pin PIN]
//
// It prints the request's record number.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "database/tables/system/wtc_record.h"
#include "server/cli_support.h"
#include "server/store.h"

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strncmp(argv[i], "--", 2) == 0) options[argv[i] + 2] = argv[i + 1];
    if (!options.count("db") || !options.count("message") || options["message"].size() > 30) {
        std::fprintf(stderr, "usage: tg_hotkey_tool --db FILE --message NAME [--pin PIN]\n");
        return 2;
    }
    ServerStore store;
    std::string error;
    if (!store.open(options["db"], &error)) {
        std::fprintf(stderr, "tg_hotkey_tool: %s\n", error.c_str());
        return 2;
    }
    _wtc w{};
    fill_common(w, "LD", ServerStore::kServerNodeName, nullptr, 1);
    std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "%s", options["message"].c_str());
    const std::string pin = options.count("pin") ? options["pin"] : "";
    std::snprintf(w.dwc_from_pin, sizeof w.dwc_from_pin, "%-10.10s", pin.c_str());
    const long recno = store.queue(w);
    if (recno <= 0) {
        std::fprintf(stderr, "tg_hotkey_tool: the request could not be queued\n");
        return 2;
    }
    std::printf("%ld\n", recno);
    return 0;
}
