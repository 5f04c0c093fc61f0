// The engine's calls into the desktop (see gui_bridge.h): the registered
// table, its registration and reset, and one forwarding function per call,
// each with its neutral answer while no desktop is registered.
#include "engine/gui_bridge.h"

#include <atomic>

#include "platform/wait.h"

namespace {

struct Table {
    std::atomic<void (*)()> banner_version_mismatch{nullptr};
    std::atomic<void (*)(int)> set_debug{nullptr};
    std::atomic<void (*)()> show_chosen_sign{nullptr};
    std::atomic<void (*)(const char*)> sign_log_append{nullptr};
    std::atomic<void (*)(const char*)> sign_log_alert{nullptr};
    std::atomic<void (*)(const char*)> server_refused{nullptr};
    std::atomic<int (*)(const char*, int, long, long, int, int, int, int)> sign_settings_store{
        nullptr};
    std::atomic<void (*)(const char*)> sign_set_title{nullptr};
    std::atomic<void (*)()> virtual_pager_show{nullptr};
    std::atomic<void (*)()> virtual_pager_page{nullptr};
    std::atomic<void (*)(_hardware*, const char*, int)> virtual_sign_display{nullptr};
    std::atomic<bool (*)(int, int64_t)> wait_pumping{nullptr};
};

Table g_bridge;

template <typename F>
void take(std::atomic<F>& slot, F f) {
    if (f) slot = f;
}

}  // namespace

void gui_bridge_register(const GuiBridge& b) {
    take(g_bridge.banner_version_mismatch, b.banner_version_mismatch);
    take(g_bridge.set_debug, b.set_debug);
    take(g_bridge.show_chosen_sign, b.show_chosen_sign);
    take(g_bridge.sign_log_append, b.sign_log_append);
    take(g_bridge.sign_log_alert, b.sign_log_alert);
    take(g_bridge.server_refused, b.server_refused);
    take(g_bridge.sign_settings_store, b.sign_settings_store);
    take(g_bridge.sign_set_title, b.sign_set_title);
    take(g_bridge.virtual_pager_show, b.virtual_pager_show);
    take(g_bridge.virtual_pager_page, b.virtual_pager_page);
    take(g_bridge.virtual_sign_display, b.virtual_sign_display);
    take(g_bridge.wait_pumping, b.wait_pumping);
}

void gui_bridge_reset() {
    g_bridge.banner_version_mismatch = nullptr;
    g_bridge.set_debug = nullptr;
    g_bridge.show_chosen_sign = nullptr;
    g_bridge.sign_log_append = nullptr;
    g_bridge.sign_log_alert = nullptr;
    g_bridge.server_refused = nullptr;
    g_bridge.sign_settings_store = nullptr;
    g_bridge.sign_set_title = nullptr;
    g_bridge.virtual_pager_show = nullptr;
    g_bridge.virtual_pager_page = nullptr;
    g_bridge.virtual_sign_display = nullptr;
    g_bridge.wait_pumping = nullptr;
}

bool gui_bridge_has_pump() {
    return g_bridge.wait_pumping.load() != nullptr;
}

bool gui_bridge_wait_pumping(int event, int64_t limit_ms) {
    if (auto f = g_bridge.wait_pumping.load()) return f(event, limit_ms);
    return platform::wait_event(event, limit_ms);
}

void GuiBannerVersionMismatch() {
    if (auto f = g_bridge.banner_version_mismatch.load()) f();
}

void GuiSetDebug(int on) {
    if (auto f = g_bridge.set_debug.load()) f(on);
}

void GuiShowChosenSign() {
    if (auto f = g_bridge.show_chosen_sign.load()) f();
}

void GuiSignLogAppend(const char* line) {
    if (auto f = g_bridge.sign_log_append.load()) f(line ? line : "");
}

void GuiSignLogAlert(const char* line) {
    if (auto f = g_bridge.sign_log_alert.load()) f(line ? line : "");
}

void GuiServerRefused(const char* line) {
    if (auto f = g_bridge.server_refused.load()) f(line ? line : "");
}

int GuiSignSettingsStore(const char* font_name, int bold, long background_colour, long text_colour,
                         int font_size, int scroll_or_static, int speed, int lockout) {
    if (auto f = g_bridge.sign_settings_store.load())
        return f(font_name, bold, background_colour, text_colour, font_size, scroll_or_static,
                 speed, lockout);
    return 1;
}

void GuiSignSetTitle(const char* text) {
    if (auto f = g_bridge.sign_set_title.load()) f(text ? text : "");
}

void GuiVirtualPagerShow() {
    if (auto f = g_bridge.virtual_pager_show.load()) f();
}

void GuiVirtualPagerPage() {
    if (auto f = g_bridge.virtual_pager_page.load()) f();
}

void GuiVirtualSignDisplay(_hardware* device, const char* letters, int flags) {
    if (auto f = g_bridge.virtual_sign_display.load()) f(device, letters ? letters : "", flags);
}
