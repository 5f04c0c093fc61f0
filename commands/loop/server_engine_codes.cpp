// The codes the server command engine acts on (see server_engine_codes.h):
// the rows of the dispatch table that have a handler and after which the
// loop reads on or ends its read, as data alone. The dispatch table's test
// holds this list to the table, so a row added there with a handler shows
// here as a failed test until the code is listed.
#include "commands/loop/server_engine_codes.h"

#include <algorithm>
#include <cstring>

namespace {

// In byte order (upper case before lower), for the binary search.
constexpr const char* kTaken[] = {
    "2a", "2b", "2c", "2d", "2e", "2f", "BD", "BN", "BU", "CA", "CM", "CU", "Ca", "DD", "ER",
    "Ec", "FU", "HD", "HI", "HN", "HU", "ID", "IN", "IR", "LD", "LL", "LT", "MR", "MW", "Ms",
    "ND", "NT", "RC", "RL", "RV", "SB", "SC", "SE", "SI", "SP", "SS", "SY", "Sc", "TT", "Ts",
    "Tw", "UA", "UD", "VD", "VT", "WC", "ac", "bn", "br", "ce", "cp", "ef", "em", "fC", "fs",
    "hD", "iC", "id", "la", "lc", "ls", "lu", "mD", "mc", "me", "ms", "pC", "pc", "rC", "rV",
    "rc", "rs", "sA", "sP", "sR", "sc", "sm", "ss", "tr", "tw", "us", "vc", "vh", "vs",
};

bool before(const char* a, const char* b) {
    return std::strncmp(a, b, 2) < 0;
}

}  // namespace

std::span<const char* const> server_engine_codes() {
    return kTaken;
}

bool server_engine_takes(const char* code) {
    if (!code || !code[0] || !code[1]) return false;
    const char key[3] = {code[0], code[1], '\0'};
    const auto* end = std::end(kTaken);
    const auto* it = std::lower_bound(std::begin(kTaken), end, key, before);
    return it != end && std::strncmp(*it, key, 2) == 0;
}
