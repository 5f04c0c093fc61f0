// Pages for the signs that are web browsers (browser signs, browser tickers,
// operator consoles, the media player's ticker), and the choice of the kiosk
// browser program that shows pages on this node.
//
// Every text that comes from a message, a media name or an address is
// escaped for the place it goes: HTML text, an attribute, a CSS url() or a
// script string, so no message can change what a page does.
//
// Threads: the banner thread in tgsign, the thread of tgserver-engine on the
// server. The kiosk browser choice (programs, options, kind switches) and the
// redirect counter and the devices whose page could not be written are
// process-wide plain globals without a lock.
#pragma once

#include <string>

struct _hardware;

// The kiosk browser choice: programs, options and which browser was chosen.
extern char kiosk_browser_program[200];
extern char kiosk_browser_options[400];
extern char kiosk_launch_program[200];
extern char kiosk_launch_options[400];
extern int kiosk_browser_electron, kiosk_browser_chrome, kiosk_browser_edge;

// Picks the browser (run when the message table opens; starts each time
// from the initial texts). Returns 0.
int BannerChooseKioskBrowser();

// What a browser sign's message page shows.
struct BrowserSignPage {
    int media_kind = 0;       // 15, 16: a picture; other kinds show a video in mode 4
    int display_mode = 0;     // 16 text with a picture, 4 text over a video
    char text_color = 'R';    // sign colour letter
    int font_size = 48;       // bounded to 10-300
    int alignment = 0;        // 0 left, 1 right, 2 center (as the hyperlink module names them)
    int position = 0;         // 1 middle, 2 bottom, 3 top
    bool flasher = false;     // the new-message flasher
    int background = 0;       // colour-name table index
    std::string media_path;   // the message's media file path
    std::string text;         // the message text (macros expanded), at most 400 characters
};

// Writes the message page of a browser sign (company prefix, "" for none)
// and hands its address to the device (send_to_banner_node, type 4). The
// page's file path goes to `path_out` when given. 0; -1 when no page could
// be written (a company name that is no file name, a file that cannot be
// written): nothing is sent and the device is reported in trouble (its
// system alert) until a page of it is written again.
int BrowserSignCreateHTML(_hardware* device, const BrowserSignPage& page, const char* company,
                          int sequence, std::string* path_out = nullptr);
// The message page of the current message for a browser sign, in a slot:
// what the page shows comes from the message record where the record has a
// field for it (media kind, text colour, font size, position), the page's
// defaults elsewhere (alignment left, no flasher, background colour 0). A
// message without a picture or video is shown as the text of a picture page
// whose picture part is empty: a text alert must not become an empty page.
// BrowserSignCreateHTML's answer.
int BrowserSignCreateMessagePage(_hardware* device, int slot);
// The stand-alone new-message flasher page.
void BrowserSignCreateNewMessageFlash();
// The next redirect page (web1.htm ... web31.htm, web0.htm, web1.htm ...)
// sending the browser to `address`; its path replaces the current work-queue
// record's message text.
void BrowserSignCreateRedirectPage(const char* address);
// A media-player ticker's text framed in a page; the text becomes the page's
// file address. Only for a node with a ticker (LumicasterTickerOnNode).
void BrowserSignCreateTickerFrame(_hardware* device, int unused, char* text, int size);
// True when the device list holds a kind-146 ticker of the node whose
// attached-device address is above 0 (or `flag` is set), not decommissioned.
bool LumicasterTickerOnNode(const char* node_name, int flag);

// Writes a screen-template page for the device: a table of frames in one
// of the layouts 1 "1X1", 2 "1X2", 3 "1X2_2" (the second cell split in two),
// 4 "1X3", 5 "2X1", 6 "2X2", 7 "2X3", with the given cell spacing; a script
// asks `server` every 2 seconds for each frame's address and loads it when it
// changed. The page's path goes to `output`; any other layout, a bad company
// name or a page that cannot be written leave `output` empty.
void BrowserSignCreateScreenTemplate(_hardware* device, const char* server, int layout,
                                     int spacing, char* output, int size);

// The request of a browser sign for a text: a browser opens pages, so a
// text that is a page address (http:, https: or file:) becomes the request
// (output, 200 bytes; the data field, 31 bytes, stays empty) and 1 is
// answered; any other text (a run sequence, a clock setting in sign markup)
// and a sequence-only delivery (flag 8) give 0: nothing is sent.
int BrowserSignFormatMessage(_hardware* device, const char* text, int sequence, int flags,
                             char* output, char* field);
// Hooks kept empty on this client: the media step before a media player's
// command (0: nothing prepared), the menu page of a browser sign (nothing
// written), and one that nothing calls (0).
int BrowserSignPrepareMedia();
void BrowserSignCreateMenuPage(_hardware* device, const char* text, int size);
int BrowserSignNoOp();

// Escaping for each place in a page.
std::string html_escape(const std::string& text);       // element text and quoted attributes
std::string url_component_escape(const std::string& text);  // a path segment in url('...') or src
std::string script_string_escape(const std::string& text);  // inside '...' of a script

// Tests: the redirect counter back to its start.
void browser_sign_reset();

// The display's rows of the browser signs (a page written and its address
// delivered) and of the signage platforms (the formatted text; a message
// without one is shown as a page).
void browser_sign_show(_hardware* device, int slot, int flags, int sound_code);
void signage_platform_show(_hardware* device, int slot, int flags, int sound_code);

// The rows of the signage platforms, whose display hands their pages on, and
// of the browser signs, which clear and take the node's work as the text
// signs do.
struct SignFamily;
extern const SignFamily signage_platform_family;
extern const SignFamily browser_sign_family;
