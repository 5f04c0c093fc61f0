// The engine's hook to the command engine's message launch (see launch_hook.h).
#include "engine/messaging/launch_hook.h"

#include <string>

#include "foundation/log.h"

namespace {
BannerLaunchFn g_launcher = nullptr;
}  // namespace

void banner_register_launcher(BannerLaunchFn launcher) {
    g_launcher = launcher;
}

long banner_launch_system_message(const char* name) {
    if (!g_launcher) {
        std::string shown = name ? name : "";
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        log_printf(3, 2, "", "BannerLaunchMessage msg='%s' not launched: no launcher on this node",
                   shown.c_str());
        return 0;
    }
    return g_launcher(nullptr, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                      nullptr, nullptr, nullptr);
}
