// Voice selection (see voice_selection.h): the module state and the table
// of voice names by language, gender and engine.
#include "messages/voice_selection.h"

#include <cstring>

#include "database/tables/core/table_services.h"
#include "database/tables/system/syspa.h"
#include "foundation/company.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

struct voice_state {
    char gender[21] = "";
    char language[21] = "english";
    int rate = 145;
    int base_rate = 145;
    char voice_name[51] = "";
};
voice_state g_voice;
voice_engine_probes g_probes{};

enum language_row { english, spanish, french };
constexpr const char* kLanguageWords[] = {"english", "spanish", "french"};

// Names by language row, then female and male.
struct voice_names {
    const char* cloud;
    const char* piper;
    const char* cepstral;
};
constexpr voice_names kNames[3][2] = {
    {{"Joanna", "hfc_female", "Diane"}, {"Matthew", "hfc_male", "David"}},
    {{"Penelope", "claude", "Marta"}, {"Miguel", "ald", "Miguel"}},
    {{"Celine", "siwis", "Isabelle"}, {"Mathiue", "tom", "Jean-Pierre"}},
};

int use_cloud() {
    return g_probes.use_cloud ? g_probes.use_cloud() : SystemUseAwsTranslate();
}

// The default gender letter of the system parameters; "F" when no record is
// loaded or its letter is blank (setting the gender again from a blank
// letter would never end).
const char* default_gender() {
    static char letter[2];
    const _syspa* s = db_syspa_record();
    const unsigned char g = s ? s->voice_gender : 0;
    if (g <= ' ') return "F";
    letter[0] = char(g);
    letter[1] = 0;
    return letter;
}

}  // namespace

const char* VoiceSetGender(const char* gender) {
    const char* g =
        gender && string_has_text(gender, int(strnlen(gender, 20))) ? gender : default_gender();
    string_copy_max(g_voice.gender, g, sizeof g_voice.gender);
    return g_voice.gender;
}

const char* VoiceGetGender() {
    return g_voice.gender;
}

void VoiceSetLanguage(const char* language, int rate, int base_rate) {
    if (!language) {
        const int normal = VoicePiperPresent() ? 100 : 145;
        language = "english";
        rate = base_rate = normal;
    }
    string_copy_max(g_voice.language, language, sizeof g_voice.language);
    g_voice.rate = rate;
    g_voice.base_rate = base_rate;
}

const char* VoiceGetLanguage() {
    return g_voice.language;
}

int VoiceSetRate(int rate) {
    g_voice.rate = rate;
    return rate;
}

int VoiceGetRate() {
    return g_voice.rate;
}

double VoiceRateFactor() {
    return g_voice.base_rate > 0 ? double(g_voice.rate) / double(g_voice.base_rate) : 1.0;
}

const char* VoiceDefaultName() {
    const bool female = g_voice.gender[0] == 'F' || g_voice.gender[0] == 'f';
    int row = english;
    if (std::strcmp(g_voice.language, "spanish") == 0) row = spanish;
    if (std::strcmp(g_voice.language, "french") == 0) row = french;
    const voice_names& names = kNames[row][female ? 0 : 1];
    if (use_cloud()) return names.cloud;
    if (VoicePiperPresent()) return names.piper;
    if (cepstral_read_setting(kLanguageWords[row], female ? "female" : "male", g_voice.voice_name,
                              sizeof g_voice.voice_name))
        return g_voice.voice_name;
    return names.cepstral;
}

void VoiceSetEngineProbes(const voice_engine_probes* probes) {
    g_probes = probes ? *probes : voice_engine_probes{};
}

int VoicePiperPresent() {
    return g_probes.piper_present ? g_probes.piper_present() : SystemPiperPresent();
}

void VoiceSelectionReset() {
    g_voice = voice_state{};
}

void voice_selection_register_services() {
    table_services s = db_table_services();
    s.voice_set_gender = [](const char* gender) { VoiceSetGender(gender); };
    s.voice_get_gender = [] { return int(static_cast<unsigned char>(VoiceGetGender()[0])); };
    s.voice_get_language = VoiceGetLanguage;
    s.voice_get_rate = VoiceGetRate;
    db_register_table_services(&s);
}
