// Three small records: the management record (table 4, "TGNC"), of which
// this library reads only the system code; the personal-variable record
// (table 6, "PVAR"), one value of a message variable for one PIN; and the
// session record (table 13, "SESS"), one connected session, where desktop
// clients (kind 4) are registered with their device id, Windows user and the
// PIN of the user routed to them. Texts are NUL-terminated inside their
// width and blank-padded to width minus one; carried stretches keep what
// was read.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MANAG_DATABASE = 4;
constexpr int MANAG_RECORD_SIZE = 472;
constexpr int PVAR_DATABASE = 6;
constexpr int PVAR_RECORD_SIZE = 1804;
constexpr int SESSION_DATABASE = 13;
constexpr int SESSION_RECORD_SIZE = 488;

struct _manag {
    char res_id[4];
    char reserved_4[468];
};

struct _pvar {
    char res_id[4];
    char dpv_code1[2];  // one-character code (the variable code writes a blank)
    char dpv_code2[3];  // two-character code ("UU")
    char dpv_pin[11];   // the PIN the value belongs to (key 2)
    char dpv_name[20];  // variable name
    char dpv_text_40[51];
    char dpv_text_91[51];
    char dpv_text_142[11];
    char reserved_153[1651];
};

// Session kind of a desktop client.
constexpr uint8_t SESSION_KIND_DESKTOP = 4;

struct _session {
    char res_id[4];
    uint8_t dse_kind;   // 4 = desktop client
    uint8_t dse_state;  // 1 when a desktop client is added
    char dse_text_6[31];
    char dse_text_37[31];
    char dse_text_68[31];
    char dse_added[12];  // dtsec of the add
    char reserved_111[12];
    char dse_text_123[21];
    char reserved_144[21];
    char dse_text_165[31];
    char reserved_196[40];
    char dse_text_236[51];
    char dse_text_287[80];
    char dse_text_367[12];
    char reserved_379[1];
    char dse_deviceid[16];   // keys 6 and 8
    char dse_user_name[50];  // Windows user name (key 10)
    char dse_second_id[16];
    char dse_descending[12];  // descending key of the add time
    char dse_pin[11];         // PIN routed to the client (keys 7 and 8)
    char reserved_485[3];
};

static_assert(sizeof(_manag) == MANAG_RECORD_SIZE);
static_assert(sizeof(_pvar) == PVAR_RECORD_SIZE);
static_assert(offsetof(_pvar, dpv_code1) == 4);
static_assert(offsetof(_pvar, dpv_code2) == 6);
static_assert(offsetof(_pvar, dpv_pin) == 9);
static_assert(offsetof(_pvar, dpv_name) == 20);
static_assert(offsetof(_pvar, dpv_text_40) == 40);
static_assert(offsetof(_pvar, dpv_text_91) == 91);
static_assert(offsetof(_pvar, dpv_text_142) == 142);
static_assert(offsetof(_pvar, reserved_153) == 153);
static_assert(sizeof(_session) == SESSION_RECORD_SIZE);
static_assert(offsetof(_session, dse_kind) == 4);
static_assert(offsetof(_session, dse_state) == 5);
static_assert(offsetof(_session, dse_text_6) == 6);
static_assert(offsetof(_session, dse_text_37) == 37);
static_assert(offsetof(_session, dse_text_68) == 68);
static_assert(offsetof(_session, dse_added) == 99);
static_assert(offsetof(_session, dse_text_123) == 123);
static_assert(offsetof(_session, dse_text_165) == 165);
static_assert(offsetof(_session, dse_text_236) == 236);
static_assert(offsetof(_session, dse_text_287) == 287);
static_assert(offsetof(_session, dse_text_367) == 367);
static_assert(offsetof(_session, dse_deviceid) == 380);
static_assert(offsetof(_session, dse_user_name) == 396);
static_assert(offsetof(_session, dse_second_id) == 446);
static_assert(offsetof(_session, dse_descending) == 462);
static_assert(offsetof(_session, dse_pin) == 474);
static_assert(offsetof(_session, reserved_485) == 485);
