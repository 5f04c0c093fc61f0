// The work-queue record and its process and command code tables.
//
// Every command between the suite's processes travels as one _wtc record
// (table 12, "_WTC"). The layout is a stored and wire format.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>

struct _wtc {
    char res_id[4];            // system code of the installation (3 characters)
    char dwc_msg_destin[3];    // destination process code (two letters of wtc_process_codes)
    char dwc_windows_pid[11];  // parent process id of the process concerned, "%10ld"
    char dwc_pid[11];          // process id of the process concerned, "%10ld"
    char dwc_msg_source[3];    // source process code
    char dwc_rec_type[3];      // command code (two letters of wtc_command_codes)
    char dwc_dtsec[12];        // time of the request (dtsec text), stamped by the add
    char dwc_node_name[16];    // node name, blank-padded to 15
    // Second node name: the node to answer, or a device-kind code ("VM" adds).
    char dwc_return_node[16];
    char dwc_priority[4];  // "%03d" of 999 - priority (lower sorts first), "+++", "   "
    char dwc_data[31];     // short data text of the command
    // Text of the command: a recipient PIN, a device kind code or a pager id.
    char dwc_guon_table[12];
    char dwc_updated[12];       // time of the last update (dtsec text)
    char reserved_138[2];       // zero
    int32_t dwc_flag;           // command value; a device kind; paging: claiming pid, -1 free
    int32_t dwc_pid_or_pin;     // process id or PIN, as the command uses it
    uint8_t dwc_undo_flag;      // undo switch
    uint8_t dwc_expect_return;  // 1 when the sender expects an answer
    uint8_t dwc_operation;      // operation code of the command
    uint8_t reserved_151;       // zero
    int32_t dwc_stream_number;  // stream record number
    int32_t dwc_record_num;     // record number the command concerns
    // Parent record number; "HS": the hardware record; a failed page: its
    // attempts; a page request from a node: the message's priority.
    int32_t dwc_parent_recno;
    uint8_t dwc_message_type;        // message type bits
    uint8_t dwc_sound_with_message;  // sound letter to play with the message
    // 166: flasher colour index of a speaker sign's text (not carried in text
    // mode, so zero from the server); 167: zero.
    uint8_t reserved_166[2];
    uint8_t dwc_comm_port;       // communication port number
    uint8_t reserved_169;        // zero
    uint8_t dwc_zone;            // zone number
    uint8_t dwc_fullscreen;      // full-screen switch
    uint8_t dwc_all_devices;     // all-devices switch
    uint8_t dwc_virtual_screen;  // virtual-screen switch
    uint8_t reserved_174[2];     // 174: a byte some launch requests set; 175 zero
    int32_t dwc_hard_recno;      // hardware record number
    int32_t dwc_bann_recno;      // message record number
    int32_t dwc_baudrate;        // baud rate; a media request ("VM"): the message's byte at 283
    // Process id to answer (the sender's own on some adds). A display request
    // ("VB") to a ticker display carries the alert's text colour here instead:
    // the colour value (BannerColorValue) of the message's first colour
    // letter, which the node reads back as the colour of the text it shows. A
    // relay request carries a number for its log line. The name stays: it is
    // the field's key in text mode.
    int32_t dwc_return_pid;
    // Parent process id to answer; a display request to a ticker display
    // carries the alert's background colour value here (the message's
    // background letter); a relay request a second number for its log line.
    int32_t dwc_return_windows_pid;
    char dwc_dial_token[4];    // dial token (3 characters)
    char dwc_dial_prefix[30];  // dial prefix
    char dwc_sequence[31];     // sequence text: a sign's run sequence
    char reserved_261[60];     // zero; not carried in text mode
    char dwc_from_pin[11];     // PIN of the sender
    // Message text of the command (at most 5999 characters); for "HS" the
    // first 864 bytes hold a whole hardware record.
    char dwc_msg_buffer[6000];
};

static_assert(sizeof(_wtc) == 6332);
static_assert(offsetof(_wtc, res_id) == 0);
static_assert(offsetof(_wtc, dwc_msg_destin) == 4);
static_assert(offsetof(_wtc, dwc_windows_pid) == 7);
static_assert(offsetof(_wtc, dwc_pid) == 18);
static_assert(offsetof(_wtc, dwc_msg_source) == 29);
static_assert(offsetof(_wtc, dwc_rec_type) == 32);
static_assert(offsetof(_wtc, dwc_dtsec) == 35);
static_assert(offsetof(_wtc, dwc_node_name) == 47);
static_assert(offsetof(_wtc, dwc_return_node) == 63);
static_assert(offsetof(_wtc, dwc_priority) == 79);
static_assert(offsetof(_wtc, dwc_data) == 83);
static_assert(offsetof(_wtc, dwc_guon_table) == 114);
static_assert(offsetof(_wtc, dwc_updated) == 126);
static_assert(offsetof(_wtc, reserved_138) == 138);
static_assert(offsetof(_wtc, dwc_flag) == 140);
static_assert(offsetof(_wtc, dwc_pid_or_pin) == 144);
static_assert(offsetof(_wtc, dwc_undo_flag) == 148);
static_assert(offsetof(_wtc, dwc_expect_return) == 149);
static_assert(offsetof(_wtc, dwc_operation) == 150);
static_assert(offsetof(_wtc, reserved_151) == 151);
static_assert(offsetof(_wtc, dwc_stream_number) == 152);
static_assert(offsetof(_wtc, dwc_record_num) == 156);
static_assert(offsetof(_wtc, dwc_parent_recno) == 160);
static_assert(offsetof(_wtc, dwc_message_type) == 164);
static_assert(offsetof(_wtc, dwc_sound_with_message) == 165);
static_assert(offsetof(_wtc, reserved_166) == 166);
static_assert(offsetof(_wtc, dwc_comm_port) == 168);
static_assert(offsetof(_wtc, reserved_169) == 169);
static_assert(offsetof(_wtc, dwc_zone) == 170);
static_assert(offsetof(_wtc, dwc_fullscreen) == 171);
static_assert(offsetof(_wtc, dwc_all_devices) == 172);
static_assert(offsetof(_wtc, dwc_virtual_screen) == 173);
static_assert(offsetof(_wtc, reserved_174) == 174);
static_assert(offsetof(_wtc, dwc_hard_recno) == 176);
static_assert(offsetof(_wtc, dwc_bann_recno) == 180);
static_assert(offsetof(_wtc, dwc_baudrate) == 184);
static_assert(offsetof(_wtc, dwc_return_pid) == 188);
static_assert(offsetof(_wtc, dwc_return_windows_pid) == 192);
static_assert(offsetof(_wtc, dwc_dial_token) == 196);
static_assert(offsetof(_wtc, dwc_dial_prefix) == 200);
static_assert(offsetof(_wtc, dwc_sequence) == 230);
static_assert(offsetof(_wtc, reserved_261) == 261);
static_assert(offsetof(_wtc, dwc_from_pin) == 321);
static_assert(offsetof(_wtc, dwc_msg_buffer) == 332);

// Process codes by process number (0..36) and command codes by command number
// (0..215), each closed by a null entry.
constexpr int WTC_PROCESS_COUNT = 37;
constexpr int WTC_COMMAND_COUNT = 216;
extern const char* const wtc_process_codes[];
extern const char* const wtc_command_codes[];

// Number of a process code (the first equal entry), 0 when absent.
int wtc_process_index(const char* code);

// Processes by their code; the blank code "  " is Blank.
// clang-format off
enum class WtcProcess : int {
    OR = 0, WC = 1, TB = 2, RG = 3, RS = 4,
    BB = 5,  // the banner program: the node engine
    ZB = 6, BM = 7, MN = 8, SC = 9, CL = 10, PR = 11, SD = 12, ED = 13, BT = 14, DT = 15,
    RD = 16, WF = 17, LA = 18,
    Blank = 19,  // the node loop's busy find
    WA = 20, AO = 21, SO = 22, ZP = 23, ZY = 24, HD = 25, CS = 26, NS = 27, SN = 28, VA = 29,
    SM = 30,  // the server monitor
    SK = 31, EM = 32, KE = 33, TW = 34, DU = 35, NH = 36,
};
// clang-format on
static_assert(int(WtcProcess::NH) + 1 == WTC_PROCESS_COUNT);

// Commands by their code. An enumerator is named by its code; case counts
// ("SM" and "sm" are two commands). A code that begins with a digit takes the
// prefix n ("1W" is n1W), "m-" is m_minus, and the three blank codes are named
// by what the library uses them for. A comment says what the library itself
// does with a command where it does something; the receivers give the rest
// their meaning.
// clang-format off
enum class WtcCommand : int {
    TA = 0,  // sent to the node engine by banner_send_ta_request
    PS = 1, SS = 2, CW = 3, WR = 4, CP = 5, CT = 6, AC = 7, BC = 8, NP = 9, DP = 10, UP = 11,
    NR = 12, DR = 13, UR = 14, ND = 15, DD = 16, UD = 17, BD = 18, BU = 19, BN = 20, RD = 21,
    RU = 22, RN = 23, BE = 24, BP = 25, OT = 26, GC = 27, FS = 28, HA = 29, PL = 30, PC = 31,
    BT = 32, OR = 33, SA = 34, OA = 35, FA = 36, VA = 37, GA = 38, PA = 39, BA = 40, NA = 41,
    RE = 42, CC = 43, XP = 44,
    MA = 45,  // a find uses the system node name; an add never ages
    PO = 46,
    Any = 47,  // blank: a find takes any source and command
    SU = 48, MD = 49, MN = 50, MU = 51, SZ = 52, BR = 53, EN = 54, PP = 55, LL = 56, TT = 57,
    AS = 58, n1W = 59, n2W = 60, TR = 61,
    PG = 62,  // a page request
    MP = 63, MR = 64,
    SY = 65,  // the node's sync request
    VB = 66,  // display command to a node (vectored find)
    VP = 67,  // paging command to a node (vectored find)
    Idle = 68,  // blank: the node loop's idle find (vectored), any source and command
    CA = 69, ZP = 70, ZV = 71, HU = 72, HN = 73, HD = 74, SB = 75,
    BK = 76,  // keep-alive to a client node
    CU = 77, ZC = 78, ZD = 79, ZF = 80,
    CS = 81,  // status command to a node (vectored find)
    SE = 82,  // a sign failed its check
    HS = 83,  // hardware sync: the message buffer carries a hardware record
    HV = 84, TM = 85, SN = 86, SP = 87, ES = 88, RB = 89, NT = 90, NS = 91, LD = 92, WB = 93,
    RS = 94, TS = 95, TC = 96, PW = 97, SW = 98, FC = 99, NC = 100,
    DS = 101,  // dial a phone and speak
    SM = 102,
    CM = 103,  // any program may delete it
    CR = 104,  // any program may delete it
    CI = 105, ER = 106, DC = 107, VS = 108,
    Busy = 109,  // blank: the node loop's busy find
    SI = 110, HI = 111, SC = 112, ID = 113, WC = 114, DH = 115, RC = 116, RR = 117, RT = 118,
    IN = 119, RV = 120, IR = 121,
    WS = 122,  // sound command to a node
    VD = 123, cu = 124, MS = 125, Ms = 126, NM = 127,
    LT = 128,  // a message has ended
    Su = 129, FU = 130, EM = 131,
    pS = 132,  // system-parameter sync
    sA = 133,  // system alert
    UA = 134, rV = 135, OC = 136, iC = 137, iF = 138, dF = 139, mC = 140, fC = 141,
    tP = 142,  // text page over IP
    Em = 143, ls = 144, sm = 145,
    VM = 146,  // multimedia command to a node (vectored find)
    md = 147, sd = 148, sh = 149, sc = 150,
    us = 151,  // device status
    pc = 152, mm = 153, em = 154, ef = 155, br = 156, bn = 157,
    df = 158,  // dial a fax
    tr = 159, tw = 160, rc = 161, la = 162, lu = 163, mk = 164, mc = 165, ms = 166, me = 167,
    ss = 168, id = 169, Pc = 170,
    a1 = 171,  // the server monitor asks whether the main node is there
    a2 = 172,  // the main node's answer to it
    RL = 173, VT = 174, TW = 175, Ts = 176, cp = 177, rs = 178, ac = 179, Tw = 180, Rs = 181,
    MW = 182, n2a = 183, n2b = 184, n2c = 185, n2d = 186, n2e = 187, n2f = 188, lc = 189,
    rC = 190, sP = 191, sR = 192, ti = 193, re = 194, Sc = 195, Ca = 196, pC = 197, mo = 198,
    gc = 199, gd = 200, mD = 201, hD = 202, ce = 203, vs = 204, ve = 205, m_minus = 206,
    fs = 207, Ec = 208, en = 209, vc = 210, vh = 211, bd = 212, eN = 213, e4 = 214, e5 = 215,
};
// clang-format on
static_assert(int(WtcCommand::e5) + 1 == WTC_COMMAND_COUNT);

// The older names of a few numbers, kept for the code that still uses them.
constexpr int WTC_PROC_BB = int(WtcProcess::BB);
constexpr int WTC_PROC_SM = int(WtcProcess::SM);
constexpr int WTC_PROC_BLANK = int(WtcProcess::Blank);
constexpr int WTC_CMD_ANY = int(WtcCommand::Any);
constexpr int WTC_CMD_MA = int(WtcCommand::MA);
constexpr int WTC_CMD_SY = int(WtcCommand::SY);
constexpr int WTC_CMD_VB = int(WtcCommand::VB);
constexpr int WTC_CMD_VP = int(WtcCommand::VP);
constexpr int WTC_CMD_IDLE = int(WtcCommand::Idle);
constexpr int WTC_CMD_CS = int(WtcCommand::CS);
constexpr int WTC_CMD_HS = int(WtcCommand::HS);
constexpr int WTC_CMD_BUSY = int(WtcCommand::Busy);
constexpr int WTC_CMD_PS = int(WtcCommand::pS);
constexpr int WTC_CMD_VM = int(WtcCommand::VM);
