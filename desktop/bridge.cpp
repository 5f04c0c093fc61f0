// The engine-to-window bridge (see bridge.h).
//
// Divisions, in order: the main dialog's reference and the list-sign flag;
// the pending texts that a timer delivers on the GUI thread; the Sign Log
// sink; the Gui* functions the engine calls, one message each; the shared
// display settings; the registration of the services at start-up.
//
// Rule: callable from any thread. A function only posts or sends to the main
// dialog (a send carries copies of its texts and gives up on the stop
// event); state shared with the GUI thread is guarded by its own lock.
#include "desktop/bridge.h"

#include <QApplication>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "desktop/text_convert.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/port_services.h"
#include "platform/sound.h"

using namespace bridge_msg;

namespace {

std::mutex g_dialog_lock;
desktop::WindowRef g_dialog;
std::atomic<int> g_list_sign{0};

// The pending-text lock and what it guards.
std::mutex g_pending_lock;
int g_pending_flags = 0;
std::array<std::u16string, bridge::kLineSlots> g_slots;
std::u16string g_joined;

std::mutex g_settings_lock;
SignDisplaySettings g_settings{};

std::mutex g_debug_lock;
int g_last_debug = 0;

// Appends within the joined text's room (its last unit is the terminator).
void append_joined(std::u16string_view text) {
    const size_t room = size_t(bridge::kJoinedUnits - 1);
    if (g_joined.size() >= room) return;
    g_joined.append(text.substr(0, room - g_joined.size()));
}

}  // namespace

namespace bridge {

void set_main_dialog(desktop::WindowRef dialog) {
    std::lock_guard<std::mutex> g(g_dialog_lock);
    g_dialog = std::move(dialog);
}

void clear_main_dialog() {
    std::lock_guard<std::mutex> g(g_dialog_lock);
    g_dialog = desktop::WindowRef();
}

desktop::WindowRef main_dialog() {
    std::lock_guard<std::mutex> g(g_dialog_lock);
    return g_dialog;
}

void set_list_sign_flag(int flag) {
    g_list_sign = flag;
}

int list_sign_flag() {
    return g_list_sign.load();
}

void deliver_pending(desktop::MessageWindow& dialog) {
    std::lock_guard<std::mutex> g(g_pending_lock);
    // A display that came after this fire was due killed timer 101 under
    // this lock and set it again: what it left waits for its own second.
    if (!dialog.timer_still_current(101)) return;
    dialog.kill_timer(101);
    dialog.send(kVirtualSignFlags, uintptr_t(g_pending_flags), 0);
    g_pending_flags = 0;
    for (const std::u16string& line : g_slots)
        if (!line.empty())
            dialog.send(kVirtualSignAddLine, reinterpret_cast<uintptr_t>(line.c_str()), 0);
}

PendingView pending_view() {
    std::lock_guard<std::mutex> g(g_pending_lock);
    PendingView v{};
    v.flags = g_pending_flags;
    v.lines = 0;
    for (int i = 0; i < kLineSlots; ++i) {
        v.slot[i] = g_slots[size_t(i)];
        if (!g_slots[size_t(i)].empty()) ++v.lines;
    }
    v.joined = g_joined;
    return v;
}

void reset() {
    {
        std::lock_guard<std::mutex> g(g_pending_lock);
        g_pending_flags = 0;
        for (auto& s : g_slots) s.clear();
        g_joined.clear();
    }
    {
        std::lock_guard<std::mutex> g(g_settings_lock);
        g_settings = SignDisplaySettings{};
    }
    std::lock_guard<std::mutex> g(g_debug_lock);
    g_last_debug = 0;
}

void sign_log_sink(const char* line) {
    GuiSignLogAppend(line);
}

// A line for the main dialog, sent with its text; nothing before the dialog exists.
static int send_line(unsigned message, const char* text) {
    if (!text) return 0;
    desktop::WindowRef d = bridge::main_dialog();
    if (!d.valid()) return 0;
    return int(d.send_text(message, text));
}

int GuiSignLogAppend(const char* text) {
    return send_line(kSignLogAppend, text);
}

int GuiSignLogAlert(const char* text) {
    return send_line(kSignLogAlert, text);
}

int GuiServerNotice(const char* text) {
    if (text && !*text) {
        bridge::main_dialog().send_notify(kServerNoticeWithdraw);
        return 1;
    }
    return send_line(kServerNotice, text);
}

void GuiShowChosenSign() {
    if (bridge::list_sign_flag())
        GuiVirtualSignShow();
    else
        GuiScrollingSignShow();
}

void GuiVirtualSignClose() {
    bridge::main_dialog().send_notify(kVirtualSignClose);
}

void GuiVirtualPagerClose() {
    bridge::main_dialog().send_notify(kVirtualPagerClose);
}

void GuiVirtualSignShow() {
    bridge::main_dialog().send_notify(kVirtualSignShow);
}

void GuiVirtualSignHide() {
    bridge::main_dialog().send_notify(kVirtualSignHide);
}

void GuiScrollingSignShow() {
    bridge::main_dialog().send_notify(kScrollingSignShow);
}

void GuiScrollingSignHide() {
    bridge::main_dialog().send_notify(kScrollingSignHide);
}

int GuiChosenSignIsList() {
    return bridge::list_sign_flag();
}

// Turns a display command into the pending list-sign content and the ticker
// text. The sound letters are collected under the pending-text lock and sent
// only after it is released: timer 101 takes the same lock on the GUI thread,
// so a send while holding it could wait for a GUI thread that waits for us.
int GuiVirtualSignDisplay(_hardware* device, const char* letters, int flags) {
    desktop::WindowRef d = bridge::main_dialog();
    std::vector<int> sounds;
    std::u16string joined;
    int lines = 0;
    bool play_tone = false;
    char tone_path[200] = "";
    {
        std::lock_guard<std::mutex> g(g_pending_lock);
        for (auto& s : g_slots) s.clear();
        g_joined.clear();
        d.kill_timer(101);
        g_pending_flags = flags;
        const int sound_option = hardware_sound_option(device);
        for (const char* p = letters ? letters : ""; *p; ++p) {
            const int ch = static_cast<signed char>(*p);
            if (ch == 'M') {
                char home[200];
                get_home_directory(home, sizeof home);
                // A home too long for the path's room gives a path that names no
                // file; playing it then fails and is logged like any other failure.
                const int n = std::snprintf(tone_path, sizeof tone_path, "%s/tone3.wav", home);
                if (n >= int(sizeof tone_path)) tone_path[0] = '\0';
                if (sound_option > 0) play_tone = true;
                continue;
            }
            if (ch >= 'K' && ch <= 'a') {
                if (sound_option > 0) sounds.push_back(ch);
                continue;
            }
            // Line letters are '0' to 'J' (lines 0 to 26); anything else would
            // index outside the line table and is skipped, as is a 32nd line.
            const int line = ch - '0';
            if (line < 0 || line >= bridge::kLineSlots || lines >= bridge::kLineSlots) {
                log_printf(3, 0, "", "sign letter %d ignored: outside the line table or a 32nd line",
                           ch);
                continue;
            }
            const char* text = hardware_slot_line(device, line);
            std::u16string wide;
            if (text && text[0]) {
                const size_t n = strnlen(text + 1, bridge::kSlotUnits - 1);
                wide = desktop::ansi_to_utf16(std::string_view(text + 1, n));
            }
            if (lines > 0) append_joined(u"  |  ");
            g_slots[size_t(lines)] = wide.substr(0, bridge::kSlotUnits - 1);
            append_joined(wide);
            ++lines;
        }
        if (lines > 0) {
            append_joined(lines == 1 ? u"    " : u"  |  ");
            joined = g_joined;
        }
    }
    for (int code : sounds) d.send(kVirtualSignSound, uintptr_t(code), 0);
    if (play_tone) {
        if (tone_path[0] && platform::sound_play_file(tone_path))
            log_printf(3, 0, "", "PlaySound() %s", tone_path);
        else
            log_printf(3, 0, "", "Error playing sound %s", tone_path);
    }
    if (lines == 0) return 0;
    d.set_timer(101, 1000);
    return int(d.send_wtext(kScrollingSignText, joined, flags));
}

int GuiSignSetTitle(const char* title) {
    if (!title) return 0;
    desktop::WindowRef d = bridge::main_dialog();
    d.send_text(kSetVirtualSignTitle, title);
    return int(d.send_text(kSetScrollingSignTitle, title));
}

void GuiVirtualPagerShow() {
    bridge::main_dialog().send_notify(kVirtualPagerShow);
}

int GuiVirtualPagerPage(const char* page) {
    if (!page) return 0;
    const std::u16string wide = desktop::ansi_to_utf16(page);
    return GuiVirtualPagerAddPage(0, wide.c_str());
}

int GuiVirtualPagerAddPage(int, const char16_t* page) {
    desktop::WindowRef d = bridge::main_dialog();
    d.send(kPagerTone, 0, 0);
    if (!page) return 0;
    return int(
        d.send_wtext(kPagerAddPage, std::u16string_view(page, desktop::u16_length(page, 1 << 20))));
}

int GuiLaunchServerHomePage() {
    return int(bridge::main_dialog().send(kLaunchServerHomePage));
}

void GuiSetDebug(int value) {
    {
        std::lock_guard<std::mutex> g(g_debug_lock);
        if (value == g_last_debug) return;
        g_last_debug = value;
    }
    bridge::main_dialog().send_notify(kDebugWindow, uintptr_t(value), 0);
}

// Delivered without waiting: the handler stops and restarts the banner thread,
// which is the very thread that calls this, so a send could never complete.
int GuiBannerVersionMismatch() {
    return bridge::main_dialog().post(kBannerVersionMismatch) ? 1 : 0;
}

int GuiPortWarning(int index, int warning) {
    return int(bridge::main_dialog().send(kPortWarning, uintptr_t(index), warning));
}

void GuiPortError(int index, int error_code) {
    char value[64];
    if (config_get_key(nullptr, "POST_PORT_ERROR_MESSAGES", value, sizeof value) != 0) return;
    bridge::main_dialog().send(kPortError, uintptr_t(index), error_code);
}

int GuiSignSettingsStore(const char* face_name, int style, uint32_t background_colour,
                         uint32_t text_colour, int point_size, int scrolling_mode, int speed,
                         int lockout) {
    {
        std::lock_guard<std::mutex> g(g_settings_lock);
        g_settings = SignDisplaySettings{};
        if (face_name) {
            // A face name longer than the field keeps its first 79 characters.
            std::u16string wide = desktop::ansi_to_utf16(face_name);
            const size_t n = std::min<size_t>(wide.size(), 79);
            std::memcpy(g_settings.face_name, wide.data(), n * sizeof(char16_t));
        }
        // The system parameters keep bold and lockout as yes/no bytes ("Y",
        // "N", '1', 1): "N" is not a yes. Style numbers 2 and 3 keep their meaning.
        g_settings.style = (style >= 0 && style <= 3) ? style : flag_is_yes(style);
        g_settings.background_colour = background_colour;
        g_settings.text_colour = text_colour;
        g_settings.point_size = point_size;
        g_settings.scrolling_mode = scrolling_mode;
        g_settings.speed = speed;
        g_settings.lockout = flag_is_yes(lockout);
    }
    bridge::main_dialog().send_notify(kSignSettingsChanged);
    return 1;
}

int GuiSignSettingsFetch(SignDisplaySettings* destination) {
    if (!destination) return 0;
    std::lock_guard<std::mutex> g(g_settings_lock);
    *destination = g_settings;
    return 1;
}

void GuiForceForeground(QWidget* window) {
    // The relative mouse move that wins foreground rights on other systems is
    // not needed here: raising and activating is enough.
    if (!window) return;
    window->raise();
    window->activateWindow();
}

void register_services() {
    GuiBridge b{};
    b.banner_version_mismatch = [] { bridge::GuiBannerVersionMismatch(); };
    b.set_debug = bridge::GuiSetDebug;
    b.show_chosen_sign = bridge::GuiShowChosenSign;
    b.sign_log_append = [](const char* line) { bridge::GuiSignLogAppend(line); };
    b.sign_log_alert = [](const char* line) { bridge::GuiSignLogAlert(line); };
    b.server_notice = [](const char* line) { bridge::GuiServerNotice(line); };
    b.sign_settings_store = [](const char* font_name, int bold, long background_colour,
                               long text_colour, int font_size, int scroll_or_static, int speed,
                               int lockout) {
        // Colours are COLORREF values: 32 bits whatever the width of long.
        return bridge::GuiSignSettingsStore(font_name, bold, uint32_t(background_colour),
                                    uint32_t(text_colour), font_size, scroll_or_static, speed,
                                    lockout);
    };
    b.sign_set_title = [](const char* text) { bridge::GuiSignSetTitle(text); };
    b.virtual_pager_show = bridge::GuiVirtualPagerShow;
    b.virtual_pager_page = bridge::GuiVirtualPagerPage;
    b.virtual_sign_close = bridge::GuiVirtualSignClose;
    b.virtual_pager_close = bridge::GuiVirtualPagerClose;
    b.virtual_sign_display = [](_hardware* device, const char* letters, int flags) {
        bridge::GuiVirtualSignDisplay(device, letters, flags);
    };
    b.wait_pumping = [](int event, int64_t limit_ms) {
        return desktop::wait_pumping(event, limit_ms);
    };
    gui_bridge_register(b);

    PortServices ports{};
    ports.gui_port_error = bridge::GuiPortError;
    ports.gui_port_warning = bridge::GuiPortWarning;
    port_services_register(ports);
}

}  // namespace bridge
