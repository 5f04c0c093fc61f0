// The device-kind table: every kind of device the suite knows, by kind index,
// with its 10-character kind code, display name and sign geometry.
//
// Threads: any; a constant table, the kinds that family modules add before
// any thread starts (below), and look-ups over them.
#pragma once

#include <cstddef>

// One row of the device-kind table.
struct device_kind_row {
    char code[11];            // exactly 10 characters, blank-padded; some begin with a blank
    const char* description;  // display name of the kind
    int height_dots;          // sign height in dots; picture rows when an Alpha sign is cleared
    int width_dots;           // width at which the sign text wrapper breaks a line
    int picture_width_dots;   // picture columns when an Alpha sign is cleared
    int memory_bytes;         // memory of an Alpha-protocol sign
    int slot_field;           // low byte: message slots; second byte non-zero: picture files too
    int capacity;             // text-file size plus 11, inputs of a transmitter, or message length
    int kind_class;           // class of the kind; kept with the table only
};

// Rows 0..339 are searchable by code, row 340 ends every search, rows 341..386
// (display-control ports and engine pseudo-kinds) are reached by index only.
inline constexpr int DEVICE_KIND_COUNT = 387;
inline constexpr int DEVICE_KIND_SEARCH_END = 340;

extern const device_kind_row device_kind_table[DEVICE_KIND_COUNT];

// Kinds a family module brings with it (drivers/signs/family_modules.h), beyond
// the table: each takes the next index from DEVICE_KIND_COUNT up, in the order
// they are added, and is found by its code as a searchable row is (the kind
// look-ups below, HardwareIsSign for a kind added as a sign). An index is the
// process's own: records keep the kind's code, never its index.
// Threads: kinds are added while the program starts, before any thread of its
// own runs (a module's registration runs before main); any thread reads them.
inline constexpr int DEVICE_KIND_ADDED_CAPACITY = 16;
// Adds a kind and answers its index; the same code added again with the same
// description answers the index it has. Refused with 0 (no kind): a code that
// is not ten characters or is blank, a code of the table's (even a row reached
// by index only) or of another added kind, a table already full.
unsigned device_kind_add(const device_kind_row& row, bool sign);
// The row of a kind index: the table's row, or the added kind's; null for an
// index that is neither.
const device_kind_row* device_kind_row_of(int kind_index);
// Whether the index is of a kind added as a sign.
bool device_kind_added_sign(int kind_index);

// Kind indexes that the code compares by number, named after their row of the
// table above (the row's code and display name beside each). A range of rows
// is named by its first and last row. The kind predicates
// (devices/type_predicates.h) name the sets; these name single rows.
namespace kinds {
// clang-format off
// The blank row: no kind (what a failed code look-up gives).
inline constexpr int none = 0;
inline constexpr int beta_brite = 2;                // "BETA-BRITE" Beta Brite SN
inline constexpr int alpha_big_dot = 6;             // "ALPHA BIG" AMS Big Dot SN
inline constexpr int alpha_320c = 9;                // "ALPHA320C" AMS 320C SN
inline constexpr int alpha_ppd = 11;                // "ALPHA PPD" AMS PPD SN
inline constexpr int alpha_4080c = 12;              // "ALPHA4080C" AMS 4080C SN
inline constexpr int alpha_4240c = 16;              // "ALPHA4240C" AMS 4240C SN
inline constexpr int alpha_7080c = 17;              // "ALPHA7080C" AMS 7080C SN
inline constexpr int alpha_7200c = 20;              // "ALPHA7200C" AMS 7200C SN
inline constexpr int alpha_eclipse = 21;            // "ALPHAECLIP" AMS Eclipse SN
inline constexpr int alpha_a_series = 22;           // "ASERIES" AMS A-Series SN
inline constexpr int alpha_a_series_red = 23;       // "ASERIESRED" AMS A-Series Red SN
inline constexpr int alpha_clock = 24;              // "ALPHACLOCK" AMS CLOCK
inline constexpr int alpha_time = 25;               // "ALPHA TIME" AMS TIME Set
inline constexpr int rcd_880 = 29;                  // "RC880" RCD 880 SN
inline constexpr int and_ip_speaker_sign = 41;      // "AND IP SGN" AND IP Speaker SN
inline constexpr int and_ip_speaker = 42;           // "AND IP SPK" AND IP Speaker
inline constexpr int algo_speaker = 43;             // "ALGO SPKR" Algo Speaker
inline constexpr int algo_sign_speaker = 44;        // "ALGO SNSP" Algo Sign and Speaker
inline constexpr int snom_pa1_speaker = 45;         // "SNOM PA1" SNOM PA1 Speaker
inline constexpr int pa_ip_sip = 46;                // "PA IP SIP" IP SIP
inline constexpr int toa_ip_sip = 48;               // "TOA IP SIP" TOA SIP
inline constexpr int and_ip_button = 49;            // "AND IP BN" AND IP Button
inline constexpr int and_ip_contact_in = 50;        // "AND IP IN" AND IP Contact Input
inline constexpr int and_ip_contact_out = 51;       // "AND IP OUT" AND IP Contact Output
inline constexpr int rss_feed_in = 52;              // "RSS FEEDI" RSS Input Feed
inline constexpr int rss_feed_out = 53;             // "RSS FEEDO" RSS Output Feed
inline constexpr int epson_projector = 54;          // "EPSON PROJ" Epson IP Projector
// First of the camera rows.
inline constexpr int camera_http = 56;              // "CAMERA" Camera HTTP
inline constexpr int camera_usb = 61;               // "CAM USB" Camera Lumicaster
// Last of the camera rows.
inline constexpr int camera_vivotek_rtsp = 113;     // "CAM VIVO R" Camera Vivotek RTSP
inline constexpr int axis_speaker = 115;            // "AXIS SPEAK" Axis Speaker
inline constexpr int cyberdata_speaker = 116;       // "CYBERD SPK" Cyberdata Speaker
inline constexpr int brightsign = 117;              // "BRIGHTSIGN" Brightsign
inline constexpr int qrv_digital_sign = 119;        // "QRV DS GEN" QRV Generic Digital Sign
inline constexpr int magicinfo = 120;               // "MAGICINFO" MagicInfo
inline constexpr int magicinfo_ticker = 121;        // "MAGICINFOT" MagicInfo Ticker
inline constexpr int navori = 122;                  // "NAVORI" Navori
inline constexpr int onelan = 123;                  // "ONELAN" ONELAN
inline constexpr int ryarc = 124;                   // "RYARC" Ryarc
inline constexpr int signagelive = 126;             // "SIGN LIVE" Signagelive
inline constexpr int ea_cap_out = 128;              // "EA-CAP OUT" EA-CAP Output
inline constexpr int ea_cap_in = 129;               // "EA-CAP IN" EA-CAP Input
inline constexpr int prolite_xp2020 = 132;          // "PRXP 2020" Prolite XP2020
inline constexpr int prolite_xp3014 = 133;          // "PRXP 3014" Prolite XP3014
inline constexpr int prolite_sunbuster = 134;       // "SUNBUSTER" Prolite Sunbuster
inline constexpr int prolite_react = 135;           // "PROL REACT" Prolite React
// The desktop's virtual sign.
inline constexpr int virtual_sign = 136;            // "VIRTL SIGN" Vantrel
inline constexpr int file_monitor = 137;            // "FILE MONTR" PC - File Monitor
inline constexpr int hot_key_pc = 138;              // "WHOTKEY" PC - Hot Key
inline constexpr int two_way_radio = 140;           // "MMRADIO" Two Way Radio Station
inline constexpr int fire_panel_evac_sip = 141;     // "MMFIRESIP" Fire Panel Voice Evac SIP
inline constexpr int fire_panel_evac_and_sip = 142; // "MMFIREAND" Fire Panel Voice Evac AND SIP
inline constexpr int fire_panel_evac = 143;         // "MMFIRE" Fire Panel Voice Evac
inline constexpr int lumicaster = 145;              // "MMPC" Lumicaster
inline constexpr int lumicaster_ticker = 146;       // "MMVANTREL" Lumicaster Ticker
inline constexpr int lumicaster_mobile = 147;       // "MMPCMOBILE" Lumicaster Mobile
inline constexpr int lumicaster_tvc = 148;          // " MPCTVC" Lumicaster TVC
inline constexpr int lumicaster_virtual = 149;      // " MPVIRTUAL" Lumicaster Virtual
inline constexpr int lumicaster_keypad = 150;       // "MMKEYPAD" Lumicaster Control KeyPad
inline constexpr int push_inbox = 153;              // "PUSH INBOX" Pushed Inbox
inline constexpr int browser_sign = 154;            // "BROWSSIGNF" Browser Sign
inline constexpr int browser_sign_ticker = 155;     // "BROWSSIGNT" Browser Sign Ticker
inline constexpr int operator_console = 156;        // "OPERATOR C" Operator Console
inline constexpr int acu = 157;                     // "ACU" Autonomous Control Unit
inline constexpr int secondary_server = 159;        // "SECONDARY" Secondary Server
inline constexpr int door_controller = 160;         // "ADC" Autonomous Door Controller
inline constexpr int school_messenger_sftp = 161;   // "SCHLM SFTP" School Messenger SFTP
inline constexpr int sound_card = 198;              // "SOUNDCARD" Sound Card
inline constexpr int sip_phone = 207;               // "SIP IP" SIP IP Phone
inline constexpr int video_sip_phone = 208;         // "VSIP IP" Video SIP IP Phone
inline constexpr int aiphone_closure_in = 214;      // "AIPHONECCI" Aiphone Closure In
inline constexpr int aiphone_closure_out = 215;     // "AIPHONECCO" Aiphone Closure Out
inline constexpr int wired_contact_in = 216;        // "WIRED CC" Contact Closure In 232IOEXT
inline constexpr int wired_contact_out = 217;       // "WIRED CC O" Contact Closure Out 232IOEXT
inline constexpr int wired_relay_in = 218;          // "WIRED DR I" Digital Relay In 232DRIO
inline constexpr int wired_relay_out = 219;         // "WIRED DR" Digital Relay Out 232DRIO
inline constexpr int iboot = 220;                   // "DR IBOOT" IBoot
inline constexpr int ipio2_in = 221;                // "DR IPIO2 I" Contact Relay In IPIO2
inline constexpr int ipio2_in_toggle = 222;         // "DR IPIO2 T" Contact Relay In Toggle IPIO2
inline constexpr int ipio2_out = 223;               // "DR IPIO2 O" Contact Relay Out IPIO2
inline constexpr int ipio8_in = 224;                // "DR IPIO8 I" Contact Relay In IPIO8
inline constexpr int ipio8_in_toggle = 225;         // "DR IPIO8 T" Contact Relay In Toggle IPIO8
inline constexpr int ipio8_out = 226;               // "DR IPIO8 O" Contact Relay Out IPIO8
inline constexpr int ipio16_in = 227;               // "DR IPIO16I" Contact Relay In IPIO16
inline constexpr int ipio16_in_toggle = 228;        // "DR IPIO16T" Contact Relay In Toggle IPIO16
inline constexpr int ipio16_out = 229;              // "DR IPIO16O" Contact Relay Out IPIO16
inline constexpr int avigilon_door = 230;           // "DD AVIDACM" Avigilon Door ACM
inline constexpr int avigilon_contact_in = 231;     // "DD AVIIACM" Contact Avigilon In ACM
inline constexpr int avigilon_contact_out = 232;    // "DD AVIOACM" Contact Avigilon Out ACM
inline constexpr int moxa_digital_in = 233;         // "DD MOXAIN" Contact Digital In Moxa
inline constexpr int moxa_digital_in_toggle = 234;  // "DD MOXAINT" Contact Digital In Moxa Toggle
inline constexpr int moxa_digital_out = 235;        // "DD MOXAOUT" Contact Digital Out Moxa
inline constexpr int moxa_relay_in = 236;           // "DR MOXAIN" Contact Relay In Moxa
inline constexpr int moxa_relay_in_toggle = 237;    // "DR MOXAINT" Contact Relay In Moxa Toggle
inline constexpr int moxa_relay_out = 238;          // "DR MOXAOUT" Contact Relay Out Moxa
inline constexpr int mobile_radio_control = 239;    // "WIRED CC M" Mobile Radio Control
inline constexpr int sound_meter_ms6701 = 240;      // "SOUND 6701" Sound Meter MS6701
inline constexpr int sound_meter_ip_speaker = 241;  // "SOUND IPS" Sound Meter IPSpeaker
inline constexpr int mutualink = 253;               // "MUTUALINK" Mutualink
inline constexpr int rapid_response = 254;          // "RAPIDRESP" Rapid Response
inline constexpr int xml_input = 259;               // "XML" XML Input
inline constexpr int rs232_input = 261;             // "RS232 IN" RS232 Input
inline constexpr int rs232_input_flow = 262;        // "RS232 IN H" RS232 Input HW/Flow
inline constexpr int fire_panel_input = 263;        // "FIREP IN" Fire Panel Input
inline constexpr int fire_panel_input_flow = 264;   // "FIREP IN H" Fire Panel Input HW/Flow
inline constexpr int line_printer = 267;            // "PRINT OUT" Line Printer Out
inline constexpr int line_printer_flow = 268;       // "PRINT OUTH" Line Printer Out HW/Flow
inline constexpr int external_strobe = 270;         // "EXTN STROB" External Strobe
inline constexpr int shooter_detection = 279;       // "SHOOTER DT" Shooter Detection Systems
inline constexpr int remote_appliance = 290;        // " EMOTE APL" Remote Appliance
inline constexpr int jtech_transmitter = 292;       // "JTECH TRN" JTech Trans
inline constexpr int tap_terminal_single = 293;     // "MOTOR TRNS" TAP Terminal Single
inline constexpr int tap_terminal_multiple = 294;   // "MOTOR TRNM" TAP Terminal Multiple
inline constexpr int pocsag_transmitter = 295;      // "POCSAG TRN" POCSAG Trans
inline constexpr int tnpp_transmitter = 296;        // "TNPP" TNPP Trans
inline constexpr int vocera_badge = 311;            // "VOCERA BDG" Vocera Badge
inline constexpr int virtual_pager = 314;           // "VIRTL PAGE" Virtual Pager
inline constexpr int dial_out_modem = 315;          // "DIAL OUT" Modem TAP Out
inline constexpr int tap_input_modem = 316;         // "TAP MODEM" TAP IN Modem
inline constexpr int tap_input_direct = 317;        // "TAP DIRECT" TAP IN Direct
inline constexpr int echostream_receiver = 321;     // "ECHOS RECV" Wireless EchoStream Monitor
// "ECHOS 6040" Wireless EchoStream Monitor EN6040
inline constexpr int echostream_en6040 = 323;
// "ECHOS 6080" Wireless EchoStream Monitor EN6080
inline constexpr int echostream_en6080 = 324;
inline constexpr int fa403_receiver = 325;          // "FA403 RECV" Wireless Button Monitor
// First of the wireless button and sensor rows the server supervises.
inline constexpr int wireless_button_1 = 327;       // "BUTTON 1" Wireless 1 Button
inline constexpr int wireless_button_4 = 330;       // "BUTTON 4" Wireless 4 Button
// Last of the supervised wireless rows.
inline constexpr int wireless_temp_sensor = 335;    // "EN1752" Wireless Temp Sensor
inline constexpr int ppp_dial_in = 337;             // "PPP DIALIN" PPP Dial In
inline constexpr int beta_brite_test = 338;         // "BETA--TEST" BetaBrite Test
inline constexpr int color_cell = 339;              // "COLOR-CELL" Color Cell
// Engine pseudo-kind, reached by index only.
inline constexpr int forked_pid = 381;              // "FORKED PID" Forked PID
// clang-format on
}  // namespace kinds

// Kind index of a code: the text is cut at 10 characters and blank-padded to 10
// before the whole-text comparison; 0 when no searchable row carries it.
unsigned HardwareKindIndex(const char* code);

// Kind index of a kind code read from a text field of a record that came over
// the link (`size` bytes, not always NUL-terminated): the link's text records
// drop a field's leading blanks, so a code that begins with one (" HX",
// " DAK GAL") arrives without it, and is found with it put back. `code` (11
// bytes), when given, gets the field's first ten characters, with the blank
// put back when that found the kind.
unsigned HardwareKindIndexOfField(const char* field, std::size_t size, char* code);

// Code of a searchable row (0..339) or an added kind, copied into buffer (11 bytes) when one is
// given; any other index gives the empty text and an empty buffer. Returns the
// buffer when one is given, else the row's code.
const char* HardwareKindCode(char* buffer, int kind_index);
