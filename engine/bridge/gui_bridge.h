// The desktop services the engine calls, reached through functions the
// desktop registers at start-up (the engine sits below the desktop and never
// links it). Each call does nothing, or answers its neutral value, while no
// desktop is registered; tests register recording fakes.
//
// The desktop implements these under names of its own and registers them: it
// must not define functions with the engine's names below.
//
// Threads: the desktop registers the bridge on the GUI thread before it starts
// the banner thread; the engine calls it from the banner thread. The table is
// published whole (PublishedServiceTable), so a call never sees half a
// registration, and the desktop's functions hand their work to the GUI thread
// through window messages.
#pragma once

#include <cstdint>

struct _hardware;

struct GuiBridge {
    // The version-mismatch notice. It must be posted, never sent: the desktop
    // answers it by stopping the banner thread, which waits for that stop.
    void (*banner_version_mismatch)();
    // Switches the desktop's debug display, without waiting.
    void (*set_debug)(int on);
    // Shows the virtual sign kind the user chose last, without waiting.
    void (*show_chosen_sign)();
    // One Sign Log line (8-bit text without line end).
    void (*sign_log_append)(const char* line);
    // One Sign Log line in the alert colours: something the user must see.
    void (*sign_log_alert)(const char* line);
    // No alert can reach this workstation (the server cannot be reached or
    // refused the node): the line in the alert colours and a notice on the
    // screen, so the user sees why no alert comes; an empty line withdraws
    // the notice (the node is served again) without waiting.
    void (*server_notice)(const char* line);
    // Stores the sign display settings and tells the sign windows; 1.
    int (*sign_settings_store)(const char* font_name, int bold, long background_colour,
                               long text_colour, int font_size, int scroll_or_static, int speed,
                               int lockout);
    // The titles of the list sign and the scrolling sign.
    void (*sign_set_title)(const char* text);
    // Shows the virtual pager window, without waiting.
    void (*virtual_pager_show)();
    // A page for the virtual pager (after virtual_pager_show, which also runs
    // when the pager device is opened): its line as the pager lists it
    // (8-bit text: the time it was sent and its text), sent with a copy of
    // the text. The desktop sounds the pager tone and queues the page in the
    // pager window, which shows itself: 1 then, 0 when the page did not
    // reach the window (the send gave up at the banner thread's stop).
    int (*virtual_pager_page)(const char* page);
    // The desktop's own sign (its list sign and scrolling sign) or its pager
    // is gone from the node: the window closes, without waiting. The next
    // opening of such a device brings it back.
    void (*virtual_sign_close)();
    void (*virtual_pager_close)();
    // The virtual signs' content from the device's line table and the letter string.
    void (*virtual_sign_display)(_hardware* device, const char* letters, int flags);
    // Waits until the event is set (true) or limit_ms has passed on the clock
    // seam (false), handling the GUI thread's messages meanwhile: the stop of
    // the banner thread waits so on that thread (RequestBannerThreadExit).
    // Null for none: the stop then waits plainly.
    bool (*wait_pumping)(int event, int64_t limit_ms);
};

// Takes every non-null entry; the others stay as they are.
void gui_bridge_register(const GuiBridge& bridge);
// Back to no desktop (tests).
void gui_bridge_reset();
// The desktop's pumping wait; a plain wait without one.
bool gui_bridge_wait_pumping(int event, int64_t limit_ms);

void GuiBannerVersionMismatch();
void GuiSetDebug(int on);
void GuiShowChosenSign();
void GuiSignLogAppend(const char* line);
void GuiSignLogAlert(const char* line);
void GuiServerNotice(const char* line);
int GuiSignSettingsStore(const char* font_name, int bold, long background_colour, long text_colour,
                         int font_size, int scroll_or_static, int speed, int lockout);
void GuiSignSetTitle(const char* text);
void GuiVirtualPagerShow();
// 1 once the pager took the page (or no desktop is there to take it), 0
// when it did not reach the pager (see GuiBridge::virtual_pager_page).
int GuiVirtualPagerPage(const char* page);
void GuiVirtualSignDisplay(_hardware* device, const char* letters, int flags);
void GuiVirtualSignClose();
void GuiVirtualPagerClose();
