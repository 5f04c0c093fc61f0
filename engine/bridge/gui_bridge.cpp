// The engine's calls into the desktop (see gui_bridge.h): the registered
// table, its registration and reset, and one forwarding function per call,
// each with its neutral answer while no desktop is registered.
#include "engine/bridge/gui_bridge.h"

#include "foundation/service_table.h"
#include "platform/wait.h"

namespace {

// Made on first use and never destroyed: a thread still running at exit, or
// a static object's constructor in another file, may call the bridge.
PublishedServiceTable<GuiBridge>& store() {
    static auto* table = new PublishedServiceTable<GuiBridge>;
    return *table;
}

const GuiBridge& bridge() {
    return store().get();
}

}  // namespace

void gui_bridge_register(const GuiBridge& b) {
    store().take(b);
}

void gui_bridge_reset() {
    store().reset();
}

bool gui_bridge_wait_pumping(int event, int64_t limit_ms) {
    if (auto f = bridge().wait_pumping) return f(event, limit_ms);
    return platform::wait_event(event, limit_ms);
}

void GuiBannerVersionMismatch() {
    if (auto f = bridge().banner_version_mismatch) f();
}

void GuiSetDebug(int on) {
    if (auto f = bridge().set_debug) f(on);
}

void GuiShowChosenSign() {
    if (auto f = bridge().show_chosen_sign) f();
}

void GuiSignLogAppend(const char* line) {
    if (auto f = bridge().sign_log_append) f(line ? line : "");
}

void GuiSignLogAlert(const char* line) {
    if (auto f = bridge().sign_log_alert) f(line ? line : "");
}

void GuiServerNotice(const char* line) {
    if (auto f = bridge().server_notice) f(line ? line : "");
}

int GuiSignSettingsStore(const char* font_name, int bold, long background_colour, long text_colour,
                         int font_size, int scroll_or_static, int speed, int lockout) {
    if (auto f = bridge().sign_settings_store)
        return f(font_name, bold, background_colour, text_colour, font_size, scroll_or_static,
                 speed, lockout);
    return 1;
}

void GuiSignSetTitle(const char* text) {
    if (auto f = bridge().sign_set_title) f(text ? text : "");
}

void GuiVirtualPagerShow() {
    if (auto f = bridge().virtual_pager_show) f();
}

int GuiVirtualPagerPage(const char* page) {
    if (auto f = bridge().virtual_pager_page) return f(page ? page : "");
    return 1;
}

void GuiVirtualSignClose() {
    if (auto f = bridge().virtual_sign_close) f();
}

void GuiVirtualPagerClose() {
    if (auto f = bridge().virtual_pager_close) f();
}

void GuiVirtualSignDisplay(_hardware* device, const char* letters, int flags) {
    if (auto f = bridge().virtual_sign_display) f(device, letters ? letters : "", flags);
}
