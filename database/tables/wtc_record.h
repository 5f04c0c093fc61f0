// The work-queue record and its process and command code tables.
//
// Every command between the suite's processes travels as one _wtc record
// (table 12, "_WTC"). The layout is a stored and wire format.
#pragma once

#include <cstddef>
#include <cstdint>

struct _wtc {
    char res_id[4];            // system code
    char dwc_msg_destin[3];    // destination process code
    char dwc_windows_pid[11];  // "%10ld"
    char dwc_pid[11];          // "%10ld"
    char dwc_msg_source[3];    // source process code
    char dwc_rec_type[3];      // command code
    char dwc_dtsec[12];        // time of the request (dtsec text)
    char dwc_node_name[16];    // node name, blank-padded to 15
    char dwc_return_node[16];  // second node name
    char dwc_priority[4];      // "%03d" of 999 - priority, "+++", "   "
    char dwc_data[31];         // short data text
    char dwc_guon_table[12];
    char dwc_updated[12];  // time of the last update (dtsec text)
    char reserved_138[2];
    int32_t dwc_flag;  // command value; paging claim pid, -1 free
    int32_t dwc_pid_or_pin;
    uint8_t dwc_undo_flag;
    uint8_t dwc_expect_return;
    uint8_t dwc_operation;
    uint8_t reserved_151;
    int32_t dwc_stream_number;
    int32_t dwc_record_num;
    int32_t dwc_parent_recno;
    uint8_t dwc_message_type;
    uint8_t dwc_sound_with_message;
    uint8_t reserved_166[2];
    uint8_t dwc_comm_port;
    uint8_t reserved_169;
    uint8_t dwc_zone;
    uint8_t dwc_fullscreen;
    uint8_t dwc_all_devices;
    uint8_t dwc_virtual_screen;
    uint8_t reserved_174[2];
    int32_t dwc_hard_recno;
    int32_t dwc_bann_recno;
    int32_t dwc_baudrate;
    int32_t dwc_return_pid;
    int32_t dwc_return_windows_pid;
    char dwc_dial_token[4];
    char dwc_dial_prefix[30];
    char dwc_sequence[31];
    char reserved_261[60];
    char dwc_from_pin[11];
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

// Process and command numbers the library names.
constexpr int WTC_PROC_BB = 5;  // the banner program (node engine)
constexpr int WTC_PROC_SM = 30;
constexpr int WTC_PROC_BLANK = 19;
constexpr int WTC_CMD_ANY = 47;  // blank code: any source and command
constexpr int WTC_CMD_MA = 45;
constexpr int WTC_CMD_SY = 65;
constexpr int WTC_CMD_VB = 66;
constexpr int WTC_CMD_VP = 67;
constexpr int WTC_CMD_IDLE = 68;  // blank code: the node loop's idle find
constexpr int WTC_CMD_CS = 81;
constexpr int WTC_CMD_HS = 83;
constexpr int WTC_CMD_BUSY = 109;  // blank code: the node loop's busy find
constexpr int WTC_CMD_PS = 132;
constexpr int WTC_CMD_VM = 146;
