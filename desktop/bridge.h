// The functions through which the engine and the library code on its thread
// reach the windows. Each sends a numbered message to the main dialog, which
// handles it on the GUI thread and forwards it to the window concerned.
// Callable from any thread; before the main dialog exists they do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/window_message.h"

struct _hardware;
class QWidget;

// The shared display settings of the sign windows.
struct SignDisplaySettings {
    char16_t face_name[80];  // NUL-terminated
    int32_t style;           // 0 regular, 1 bold, 2 italic, 3 bold italic
    uint32_t background_colour;
    uint32_t text_colour;
    int32_t point_size;
    int32_t scrolling_mode;  // non-zero: the scrolling sign is the kind to show
    int32_t speed;
    int32_t lockout;  // non-zero: the sign windows' menu items are greyed
};
static_assert(sizeof(SignDisplaySettings) == 188);
static_assert(offsetof(SignDisplaySettings, style) == 160);
static_assert(offsetof(SignDisplaySettings, lockout) == 184);

// The main dialog's messages of the bridge.
namespace bridge_msg {
inline constexpr unsigned kPing = desktop::kWmUser + 1;
inline constexpr unsigned kSignLogAppend = desktop::kWmUser + 2;
inline constexpr unsigned kVirtualSignShow = desktop::kWmUser + 3;
inline constexpr unsigned kVirtualSignHide = desktop::kWmUser + 4;
inline constexpr unsigned kVirtualSignFlags = desktop::kWmUser + 5;
inline constexpr unsigned kVirtualSignSound = desktop::kWmUser + 6;
inline constexpr unsigned kVirtualSignAddLine = desktop::kWmUser + 7;
inline constexpr unsigned kScrollingSignShow = desktop::kWmUser + 8;
inline constexpr unsigned kScrollingSignHide = desktop::kWmUser + 9;
inline constexpr unsigned kScrollingSignText = desktop::kWmUser + 10;
inline constexpr unsigned kVirtualPagerShow = desktop::kWmUser + 11;
inline constexpr unsigned kPagerTone = desktop::kWmUser + 12;
inline constexpr unsigned kPagerAddPage = desktop::kWmUser + 13;
inline constexpr unsigned kLaunchServerHomePage = desktop::kWmUser + 14;
inline constexpr unsigned kSetVirtualSignTitle = desktop::kWmUser + 15;
inline constexpr unsigned kSetScrollingSignTitle = desktop::kWmUser + 16;
inline constexpr unsigned kDebugWindow = desktop::kWmUser + 17;
inline constexpr unsigned kBannerVersionMismatch = desktop::kWmUser + 18;
inline constexpr unsigned kPortWarning = desktop::kWmUser + 19;
inline constexpr unsigned kPortError = desktop::kWmUser + 20;
inline constexpr unsigned kSignSettingsChanged = desktop::kWmUser + 21;
inline constexpr unsigned kSignLogAlert = desktop::kWmUser + 22;
// No alert can reach the workstation: wParam the line, an alert line and a notice.
inline constexpr unsigned kServerNotice = desktop::kWmUser + 23;
// The node is served again: the notice of kServerNotice goes.
inline constexpr unsigned kServerNoticeWithdraw = desktop::kWmUser + 25;
// The node's own sign, or its pager, was removed: their windows close.
inline constexpr unsigned kVirtualSignClose = desktop::kWmUser + 26;
inline constexpr unsigned kVirtualPagerClose = desktop::kWmUser + 27;
inline constexpr unsigned kTrayNotify = desktop::kWmApp + 100;
}  // namespace bridge_msg

// The bridge functions live in namespace bridge: the engine reaches the
// windows through names of its own (engine/bridge/gui_bridge.h: GuiSetDebug,
// GuiSignLogAppend...), served by the table that register_services fills with
// these. The names the engine does not have are also usable unqualified.
namespace bridge {
int GuiSignLogAppend(const char* text);
// A Sign Log line in the alert colours.
int GuiSignLogAlert(const char* text);
// No alert can reach this workstation (the server refused the node or cannot
// be reached): the line in the alert colours, and a notice with it on the
// screen. An empty text withdraws the notice, without waiting.
int GuiServerNotice(const char* text);
void GuiShowChosenSign();
void GuiVirtualSignShow();
void GuiVirtualSignHide();
void GuiScrollingSignShow();
void GuiScrollingSignHide();
int GuiChosenSignIsList();
int GuiVirtualSignDisplay(_hardware* device, const char* letters, int flags);
int GuiSignSetTitle(const char* title);
void GuiVirtualPagerShow();
// The engine's page (8-bit text, as the pager lists it): handed to the pager
// as GuiVirtualPagerAddPage, in the window's text; its answer.
int GuiVirtualPagerPage(const char* page);
// The pager tone, then the page queued in the pager window, which shows
// itself (WM_USER+12, then WM_USER+13 with the text); both sent. 1 once
// the pager window took the page, 0 when the send gave up (the banner
// thread's stop) or no pager window was there.
int GuiVirtualPagerAddPage(int ignored, const char16_t* page);
// The node's own sign or pager device was removed: the list sign and the
// scrolling sign, or the pager window, close (without waiting).
void GuiVirtualSignClose();
void GuiVirtualPagerClose();
int GuiLaunchServerHomePage();
void GuiSetDebug(int value);
int GuiBannerVersionMismatch();
int GuiPortWarning(int index, int warning);
void GuiPortError(int index, int error_code);
int GuiSignSettingsStore(const char* face_name, int style, uint32_t background_colour,
                         uint32_t text_colour, int point_size, int scrolling_mode, int speed,
                         int lockout);
int GuiSignSettingsFetch(SignDisplaySettings* destination);
void GuiForceForeground(QWidget* window);

// Fills the engine's desktop services (engine/bridge/gui_bridge.h: these functions
// and the pumping wait of the banner thread's stop) and the port reports of
// the foundation's port layer (GuiPortError, GuiPortWarning). Start-up of the
// main dialog; harmless to repeat.
void register_services();
}  // namespace bridge

using bridge::GuiChosenSignIsList;
using bridge::GuiForceForeground;
using bridge::GuiLaunchServerHomePage;
using bridge::GuiPortError;
using bridge::GuiPortWarning;
using bridge::GuiScrollingSignHide;
using bridge::GuiScrollingSignShow;
using bridge::GuiSignSettingsFetch;
using bridge::GuiVirtualPagerAddPage;
using bridge::GuiVirtualSignHide;
using bridge::GuiVirtualSignShow;

namespace bridge {

// The main dialog's queue (set by its start-up, cleared before it goes away)
// and its list-sign flag, which GuiShowChosenSign reads from other threads.
void set_main_dialog(desktop::WindowRef dialog);
void clear_main_dialog();
desktop::WindowRef main_dialog();
void set_list_sign_flag(int flag);
int list_sign_flag();

// Timer 101 of the main dialog: hands the pending content to the list sign
// through WM_USER+5 and WM_USER+7 sent to the dialog itself. GUI thread.
void deliver_pending(desktop::MessageWindow& dialog);

// Test aids: the pending content and the joined ticker text.
struct PendingView {
    int flags;
    int lines;  // slots in use
    std::u16string slot[31];
    std::u16string joined;
};
PendingView pending_view();
// Forgets everything (tests): pending content, settings, last debug value.
void reset();

// The line-table room, the joined text's room and the sign log sink. A
// slot takes a line of the engine's virtual-sign line table whole (2,047
// characters, HARDWARE_VIRTUAL_LINE_SIZE). The joined text has room for
// every slot whole, each with the five units of the bar after it, and its
// terminator: a burst of long alerts reaches the ticker whole, the last
// alert of it as much as the first.
inline constexpr int kLineSlots = 31;
inline constexpr int kSlotUnits = 2048;
inline constexpr int kJoinedUnits = kLineSlots * (kSlotUnits - 1 + 5) + 1;
void sign_log_sink(const char* line);

}  // namespace bridge
