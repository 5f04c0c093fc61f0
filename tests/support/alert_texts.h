// The long alert text the road tests send: 209 characters, as much as a
// message held before its further lines were used, with a letter at
// positions 70 and 140 (the end bytes of the record's first two lines) and
// letters beyond ASCII ("CAFÉ 20°C ÜBER"). In UTF-8 as the operator types
// it, and in Windows-1252 as the records hold it.
#pragma once

namespace testsupport {

inline constexpr const char* kLongAlertUtf8 =
    "CAF\xC3\x89 20\xC2\xB0"
    "C \xC3\x9C"
    "BER: GAS LEAK IN WEST WING. EVACUATE NOW. DO NOT USE "
    "THE LIFT. GO TO GATE 12 ONLY. STAFF LEAD EACH CLASS OUT; TEACHERS TAKE THE ROLL AT THE GATE. "
    "WAIT FOR THE ALL CLEAR. CAF\xC3\x89: GAS OFF AT VALVE 3 NOW";
inline constexpr const char* kLongAlertCp1252 =
    "CAF\xC9 20\xB0"
    "C \xDC"
    "BER: GAS LEAK IN WEST WING. EVACUATE NOW. DO NOT USE "
    "THE LIFT. GO TO GATE 12 ONLY. STAFF LEAD EACH CLASS OUT; TEACHERS TAKE THE ROLL AT THE GATE. "
    "WAIT FOR THE ALL CLEAR. CAF\xC9: GAS OFF AT VALVE 3 NOW";
// Its length in characters.
inline constexpr int kLongAlertLength = 209;

}  // namespace testsupport
