// The work-queue code tables: the process and command codes by number, each
// closed by a null entry, and the look-up of a process code. The numbers are
// named by WtcProcess and WtcCommand in wtc_record.h; the order here is a
// stored and wire format and never changes.
#include <cstring>

#include "database/records/wtc_record.h"

const char* const wtc_process_codes[] = {
    "OR", "WC", "TB", "RG", "RS", "BB", "ZB", "BM", "MN", "SC", "CL", "PR",    "SD",
    "ED", "BT", "DT", "RD", "WF", "LA", "  ", "WA", "AO", "SO", "ZP", "ZY",    "HD",
    "CS", "NS", "SN", "VA", "SM", "SK", "EM", "KE", "TW", "DU", "NH", nullptr,
};

const char* const wtc_command_codes[] = {
    "TA", "PS", "SS", "CW", "WR", "CP", "CT",    "AC", "BC", "NP", "DP", "UP", "NR", "DR", "UR",
    "ND", "DD", "UD", "BD", "BU", "BN", "RD",    "RU", "RN", "BE", "BP", "OT", "GC", "FS", "HA",
    "PL", "PC", "BT", "OR", "SA", "OA", "FA",    "VA", "GA", "PA", "BA", "NA", "RE", "CC", "XP",
    "MA", "PO", "  ", "SU", "MD", "MN", "MU",    "SZ", "BR", "EN", "PP", "LL", "TT", "AS", "1W",
    "2W", "TR", "PG", "MP", "MR", "SY", "VB",    "VP", "  ", "CA", "ZP", "ZV", "HU", "HN", "HD",
    "SB", "BK", "CU", "ZC", "ZD", "ZF", "CS",    "SE", "HS", "HV", "TM", "SN", "SP", "ES", "RB",
    "NT", "NS", "LD", "WB", "RS", "TS", "TC",    "PW", "SW", "FC", "NC", "DS", "SM", "CM", "CR",
    "CI", "ER", "DC", "VS", "  ", "SI", "HI",    "SC", "ID", "WC", "DH", "RC", "RR", "RT", "IN",
    "RV", "IR", "WS", "VD", "cu", "MS", "Ms",    "NM", "LT", "Su", "FU", "EM", "pS", "sA", "UA",
    "rV", "OC", "iC", "iF", "dF", "mC", "fC",    "tP", "Em", "ls", "sm", "VM", "md", "sd", "sh",
    "sc", "us", "pc", "mm", "em", "ef", "br",    "bn", "df", "tr", "tw", "rc", "la", "lu", "mk",
    "mc", "ms", "me", "ss", "id", "Pc", "a1",    "a2", "RL", "VT", "TW", "Ts", "cp", "rs", "ac",
    "Tw", "Rs", "MW", "2a", "2b", "2c", "2d",    "2e", "2f", "lc", "rC", "sP", "sR", "ti", "re",
    "Sc", "Ca", "pC", "mo", "gc", "gd", "mD",    "hD", "ce", "vs", "ve", "m-", "fs", "Ec", "en",
    "vc", "vh", "bd", "eN", "e4", "e5", nullptr,
};

static_assert(sizeof(wtc_process_codes) / sizeof(wtc_process_codes[0]) == WTC_PROCESS_COUNT + 1);
static_assert(sizeof(wtc_command_codes) / sizeof(wtc_command_codes[0]) == WTC_COMMAND_COUNT + 1);

int wtc_process_index(const char* code) {
    if (!code) return 0;
    for (int i = 0; wtc_process_codes[i]; ++i)
        if (std::strcmp(wtc_process_codes[i], code) == 0) return i;
    return 0;
}
