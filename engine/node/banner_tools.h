// The one-shot tools of the banner program's options. Each takes the values
// its option row took (see banner_options.cpp) and does one job.
#pragma once

// Logs "<option> is not available in this build.": the shared line of every
// tool whose work lives in a module this build does not carry.
void banner_tool_unavailable(const char* option);

void banner_tool_version(const char* const values[]);           // "-version"
void banner_tool_mwi(const char* const values[]);  // "-mwi": PIN, state of the phone's lamp
void banner_tool_flash_page(const char* const values[]);        // "-new_message_flash_page"
void banner_tool_redirect_page(const char* const values[]);     // "-vectorhtml"
// "-test_daily_ppt": the daily presentation through the command API; true
// when the command API took it ("OK"), false when it printed "Error".
bool banner_tool_daily_ppt(const char* const values[]);
void banner_tool_route(const char* const values[]);             // "-test_route" number
void banner_tool_hardware_size(const char* const values[]);     // "-hardware_size"
void banner_tool_orbiton_audio_group(const char* const values[]);  // "-OrbitonAudioGroup" id
// "-aiphone_contact_make", "_break" and "_read": the intercom at the address
// asked to make (1), break (0) or read (-1) its contact; the read prints the state.
template <int Action>
void banner_tool_aiphone_contact(const char* const values[]);

// The detection options "-detect_ams" runs with: the kind ("-detect_beta"
// non-zero: "BETA-32K  ", else "ASERIES   "), the sign's address and port
// (no address: a sign on COM1), and the test message with its mode, font
// and colour (no message: none is sent).
struct BannerDetectOptions {
    const char* beta;
    const char* pixels;
    const char* font;
    const char* mode;
    const char* colour;
    const char* message;
    const char* ip;
    const char* port;
};
// Finds the sign, opens its port, verifies it, writes what it found to
// "detect.txt" of the home directory and sends the test message. True when
// a sign answered (the program then ends with 0, otherwise with 1).
bool banner_tool_detect_ams(const BannerDetectOptions& options);
void banner_tool_dtsec(const char* const values[]);             // "-dtsec"
void banner_tool_date_to_dtsec(const char* const values[]);     // "-date_to_dtsec" date time
void banner_tool_max_dtsec(const char* const values[]);         // "-maxdtsec"
void banner_tool_rs232_simulate(const char* const values[]);    // "-rs232simulate" name
void banner_tool_socket_receive(const char* const values[]);    // "-socketreceive_oneline" name
void banner_tool_version_compare(const char* const values[]);   // "-testcompare" a b
void banner_tool_multicast_listen(const char* const values[]);  // "-MulticastListen": never returns
void banner_tool_today(const char* const values[]);             // "-ed"
