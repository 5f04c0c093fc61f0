// The silent sign's family module: a family only the tests know whose row
// has no show step, so the server's display hands its kind nothing. Linked
// beside the tally sign (tally_sign.h) into the node's program and the
// tests' tgserver and tgserver-engine, where each program's registration of
// the drivers names it in its log.
#include "drivers/signs/family_modules.h"

namespace {

int g_kind = 0;  // set by the registration below

int is_silent(int kind) {
    return kind != kinds::none && kind == g_kind ? 1 : 0;
}

void silent_record(_hardware*, const SignRecordText&) {}

constexpr SignFamily kRow{.is = is_silent, .by_record_kind = silent_record};

// code, description, height, width, picture width, memory, slots, capacity, class
const SignFamilyModule kModule("silent", {"SILENT SGN", "Silent sign", 0, 0, 0, 0, 10, 512, 0},
                               kRow, &g_kind);

}  // namespace
