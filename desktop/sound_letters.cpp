// The sound letters of a display command and the WAVE sounds they name (see
// sound_letters.h): one table, one look-up.
#include "desktop/sound_letters.h"

namespace desktop {
namespace {

constexpr const char* kAlertSounds[20] = {"APP_ACTIVE_THREAT",
                                          "APP_AGGRESSION",
                                          "APP_ALL_CLEAR",
                                          "APP_CAMERA_ACTIVATED",
                                          "APP_CLEAR",
                                          "APP_DOOR_ENTRY",
                                          "APP_DOOR_HELD_OPEN",
                                          "APP_EMERGENCY",
                                          "APP_EMERGENCY_TONE",
                                          "APP_GLASS_BREAK",
                                          "APP_HOLD_IN_CLASSROOM",
                                          "APP_LOCKDOWN",
                                          "APP_LOCKOUT",
                                          "APP_NOTIFICATION",
                                          "APP_NURSE_CALL",
                                          "APP_SEVERE_WEATHER",
                                          "APP_SHELTER_IN_PLACE",
                                          "APP_SHOT_DETECTED",
                                          "APP_SILENCE",
                                          "APP_SITUATION_REPORT"};

}  // namespace

const char* sound_letter_name(int code) {
    if (code == 'K') return "SPEAKERTONE1";
    if (code == 'L') return "SPEAKERTONE2";
    if (code >= 'N' && code <= 'a') return kAlertSounds[code - 'N'];
    return nullptr;
}

}  // namespace desktop
