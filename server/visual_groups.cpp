// The visual groups a node announces (see visual_groups.h). The list is the
// last part of the identification (the client appends it after everything
// else), so it runs to the end of the text; its entries are read as the
// library reads them (talvik_visual_group_list).
#include "server/visual_groups.h"

#include <cstring>
#include <string>
#include <vector>

#include "database/tables/devices/signs.h"
#include "server/server_log.h"
#include "server/store.h"

namespace {

constexpr const char* kAnnouncements[] = {" ~VISUALGROUPS ", " ~SIGNGROUPS "};

}  // namespace

std::string server_announced_groups(const char* identification) {
    if (!identification) return {};
    for (const char* key : kAnnouncements) {
        const char* at = std::strstr(identification, key);
        if (!at) continue;
        std::string list(at + std::strlen(key));
        while (!list.empty() && std::strchr(" \t\r\n", list.back())) list.pop_back();
        return list;
    }
    return {};
}

void server_register_announced_groups(ServerStore& store, long session, const std::string& node,
                                      const char* identification) {
    const std::string list = server_announced_groups(identification);
    const std::vector<std::string> groups = talvik_visual_group_list(list.c_str());
    if (groups.empty()) return;
    const int added = store.register_visual_groups(node, groups);
    if (added > 0)
        server_log("session %ld node %s: visual groups %s registered (%d membership(s))", session,
                   node.c_str(), list.c_str(), added);
}
