// Text-to-speech assembly (see speech_assembly.h). The walk keeps the start
// of the part not yet spoken and speaks it whenever the text switches
// language or voice or plays a recording. SoX joins the piece files that
// were actually made (a piece whose conversion failed is left out, and
// nothing runs when no piece exists) through the system's join, which waits
// for it with a limit before the pieces are deleted and replaces the output
// only with a whole new file; its answer decides the result.
#include "messages/speech_assembly.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/system/syspa.h"
#include "database/tables/voice/voice.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/variable_definitions.h"
#include "messages/variable_references.h"
#include "messages/voice_selection.h"
#include "platform/paths.h"

namespace {

constexpr int kMaxPieces = 10;
constexpr size_t kMaxSpoken = 1383;
constexpr const char* kChannel = "dxxx_tgbanner";
constexpr const char* kDashMarker = "/etc/tollgar/use_convert_dash_to_space";
constexpr const char* kSilenceMarker = "/etc/tollgar/wave_add_ending_silence";
constexpr const char* kVoiceTag = "<voice name=";
constexpr int kVoiceOwnerVariable = 13;
constexpr int kVoiceRecordKind = 2;

speech_steps g_steps{};
long g_tag_counter = 0;
char g_tag[200] = "";
int g_dash = -1;  // -1 not decided yet

enum class speed { normal, slow, fast };
enum class tongue { english, spanish, french };
constexpr const char* kTongueWords[] = {"english", "spanish", "french"};

// The configured rate of a language and speed for an engine, and the
// defaults when no system-parameter record is loaded.
int configured_rate(tongue t, speed s, bool piper) {
    static constexpr int cepstral_defaults[] = {170, 140, 190};
    static constexpr int piper_defaults[] = {100, 300, 50};
    const int i = int(s);
    const _syspa* p = db_syspa_record();
    if (!p) return piper ? piper_defaults[i] : cepstral_defaults[i];
    const int32_t* const piper_rates[] = {p->piper_rates_english, p->piper_rates_spanish,
                                          p->piper_rates_french};
    const int32_t* const rates[] = {p->speech_rates_english, p->speech_rates_spanish,
                                    p->speech_rates_french};
    return (piper ? piper_rates : rates)[int(t)][i];
}

void set_language(tongue t, speed s, int base) {
    VoiceSetLanguage(kTongueWords[int(t)], configured_rate(t, s, VoicePiperPresent() != 0), base);
}

// The language variables and the bases of their speeds.
struct language_row {
    const char* name;
    tongue language;
    speed pace;
    int piper_base;
    int other_base;
};
constexpr language_row kLanguages[] = {
    {"#english", tongue::english, speed::normal, 100, 170},
    {"#englishslow", tongue::english, speed::slow, 300, 140},
    {"#englishfast", tongue::english, speed::fast, 50, 190},
    {"#spanish", tongue::spanish, speed::normal, 100, 170},
    {"#spanishslow", tongue::spanish, speed::slow, 300, 140},
    {"#spanishfast", tongue::spanish, speed::fast, 50, 190},
    {"#french", tongue::french, speed::normal, 100, 170},
    {"#frenchslow", tongue::french, speed::slow, 300, 140},
    {"#frenchfast", tongue::french, speed::fast, 50, 190},
};

// Piper voice names; the first row found in a text wins.
struct voice_row {
    const char* text;
    tongue language;
    const char* gender;
};
constexpr voice_row kVoices[] = {
    {"name='ald'", tongue::spanish, "M"},        {"name='claude'", tongue::spanish, "F"},
    {"name='tom'", tongue::french, "M"},         {"name='siwis'", tongue::french, "F"},
    {"name='hfc_female'", tongue::english, "F"}, {"name='hfc_male'", tongue::english, "M"},
};

// The first voice row named in the text (the male English row only when
// allowed); null when none.
const voice_row* voice_in(const std::string& text, bool with_english_male) {
    for (const voice_row& v : kVoices) {
        if (!with_english_male && std::strcmp(v.text, "name='hfc_male'") == 0) continue;
        if (text.find(v.text) != std::string::npos) return &v;
    }
    return nullptr;
}

void choose_voice(const voice_row& v, speed s, int base, bool english_rate) {
    VoiceSetLanguage(kTongueWords[int(v.language)],
                     configured_rate(english_rate ? tongue::english : v.language, s, true), base);
    VoiceSetGender(v.gender);
}

// Removes the piper markup tags (each up to its '>') from a part.
void remove_tags(std::string& part) {
    static constexpr const char* tags[] = {"</prosody", "</Prosody", "<prosody ",
                                           "<Prosody ", "<voice ",   "<Voice "};
    for (const char* tag : tags)
        for (size_t at; (at = part.find(tag)) != std::string::npos;) {
            const size_t close = part.find('>', at);
            part.erase(at, close == std::string::npos ? std::string::npos : close - at + 1);
        }
}

bool marker_present(const char* path) {
    return SystemFileSize(path, "") > 0;
}

int tts(const std::string& part, const std::string& file, int audio_option) {
    return SpeechTextToSpeech(0, part.c_str(), file.c_str(), kChannel,
                              static_cast<unsigned char>(VoiceGetGender()[0]), VoiceGetLanguage(),
                              VoiceGetRate(), 0, audio_option);
}

int convert(const std::string& source, const std::string& target, int audio_option) {
    return SpeechConvertAudio(source.c_str(), target.c_str(), audio_option);
}

// One call's pieces and result.
struct assembly {
    std::string tag;
    int audio_option = 0;
    std::vector<std::string> pieces;
    int result = 0;

    bool full() const { return pieces.size() >= kMaxPieces; }

    std::string next_piece() {
        char name[300];
        std::snprintf(name, sizeof name, "/home/tollgar/tgbanner_%d_%s.wav", int(pieces.size()),
                      tag.c_str());
        pieces.push_back(platform::rooted(name));
        return pieces.back();
    }

    // Speaks a part that holds anything but blanks, CR and LF.
    void speak(std::string part) {
        if (part.size() > kMaxSpoken) part.resize(kMaxSpoken);
        if (full() || !string_has_text(part.c_str(), int(part.size()))) return;
        char temp[300];
        std::snprintf(temp, sizeof temp, "/home/tollgar/tgbanner%s_%s.wav", TimeShareGetDotName(),
                      BannerUniqueFileTag());
        const std::string temporary = platform::rooted(temp);
        const std::string piece = next_piece();
        if (tts(part, temporary, audio_option) != 0) {
            log_printf(3, 1, "", "BannerCombineTextAndWave() audio variable TTS error %d", errno);
            result = 1;
            return;
        }
        log_printf(3, 1, "", "BannerCombineTextAndWave() audio variable using TTS for audio.");
        convert(temporary, piece, audio_option);
        std::remove(temporary.c_str());
    }

    // The recording of the variable just parsed, into the next piece.
    void play_recording(const char* name) {
        const int definition = ListFindVariable(name);
        const std::string piece = next_piece();
        if (definition <= 0 ||
            db_voice_find_for_recno(kVoiceOwnerVariable, kVoiceRecordKind, definition) <= 0)
            return;
        const _voice* v = db_voice_record();
        char path[400] = "";
        const std::string stored(v->dvc_directory, strnlen(v->dvc_directory, 200));
        if (VoiceTranslateFileName(path, sizeof path, stored.c_str(), 200) < 0) return;
        convert(path, piece, audio_option);
    }

    // Joins the pieces that exist into the output and deletes them all.
    void join(const char* output) {
        std::vector<const char*> made;
        for (const std::string& p : pieces)
            if (::access(p.c_str(), F_OK) == 0) made.push_back(p.c_str());
        const std::string out = platform::rooted(output ? output : "");
        if (!made.empty() &&
            SystemJoinSoundFiles(made.data(), int(made.size()), out.c_str()) != 0) {
            log_printf(3, 1, "", "BannerCombineTextAndWave() sox failed for %s", out.c_str());
            result = 1;
        }
        for (const std::string& p : pieces) std::remove(p.c_str());
    }
};

// Blanks the display part before the separator: behind the prosody tag
// when the text holds one, else from the start; up to and including the '^'.
void blank_display_part(char* text) {
    char* from = text;
    if (char* prosody = std::strstr(text, "<prosody ")) {
        char* close = std::strchr(prosody, '>');
        from = close ? close + 1 : prosody + std::strlen(prosody);
    }
    char* caret = std::strchr(from, '^');
    char* end = caret ? caret + 1 : from + std::strlen(from);
    for (char* p = from; p < end; ++p) *p = ' ';
}

}  // namespace

const char* BannerUniqueFileTag() {
    std::snprintf(g_tag, sizeof g_tag, "%d_%ld", int(::getpid()), g_tag_counter++);
    return g_tag;
}

int SpeechTextToSpeech(int mode, const char* text, const char* wave_file, const char* channel,
                       int gender, const char* language, int rate, int flags, int audio_option) {
    auto step = g_steps.text_to_speech ? g_steps.text_to_speech : SystemTextToSpeech;
    return step(mode, text, wave_file, channel, gender, language, rate, flags, audio_option);
}

int SpeechConvertAudio(const char* source, const char* target, int audio_option) {
    auto step = g_steps.convert_audio ? g_steps.convert_audio : SystemConvertAudioFile;
    return step(source, target, audio_option);
}

void SpeechSetSteps(const speech_steps* steps) {
    g_steps = steps ? *steps : speech_steps{};
}

void SpeechAssemblyReset() {
    g_dash = -1;
}

int BannerCombineTextAndWave(char* text, int size, const char* output_wave) {
    if (!text || size < 1) return 0;
    const int list_record = db_list_getcur();
    if (diagnostic_label_enabled("piper"))
        log_printf(3, 1, "", "BannerCombineTextAndWave() %s", text);
    const bool piper = VoicePiperPresent() != 0;
    if (std::strchr(text, '^')) {
        set_language(tongue::english, speed::normal, piper ? 100 : 170);
        VoiceSetGender("");
        blank_display_part(text);
        log_printf(3, 1, "",
                   "BannerCombineTextAndWave() found seperator in message only decoding the AUDIO "
                   "part - '%s'",
                   text);
    }
    if (g_dash < 0) g_dash = marker_present(kDashMarker) ? 1 : 0;
    if (g_dash) {
        for (char* p = text; *p; ++p)
            if (*p == '-') *p = ' ';
        log_printf(3, 1, "", "BannerCombineTextAndWave() convert-dash-to-space %s", text);
    }
    if (marker_present(kSilenceMarker) && ListFindVariable("#WaveSilence1") > 0)
        string_append_max(text, " #WaveSilence1.", size);

    assembly a;
    a.tag = BannerUniqueFileTag();
    if (const _bann* b = db_bann_record()) a.audio_option = b->dbn_audio_opt[0];
    const char* start = text;
    const char* p = text;
    while (*p && !a.full()) {
        if (*p == '#' && VariableParseReference(p, 0) == 0) {
            const std::string name = current_variable.name;
            const char* behind = p + name.size();
            if (std::strcmp(current_variable.kind, "#language") == 0) {
                a.speak(std::string(start, p));
                for (const language_row& l : kLanguages)
                    if (name == l.name)
                        set_language(l.language, l.pace, piper ? l.piper_base : l.other_base);
                start = p = behind;
                continue;
            }
            if (current_variable.voice) {
                std::string part(start, p);
                if (piper) {
                    if (const voice_row* v = voice_in(part, false))
                        choose_voice(*v, speed::normal, 170, true);
                    else {
                        set_language(tongue::english, speed::normal, 170);
                        VoiceSetGender("");
                    }
                    remove_tags(part);
                }
                a.speak(part);
                if (!a.full()) a.play_recording(name.c_str());
                start = p = behind;
                continue;
            }
        } else if (std::strncmp(p, kVoiceTag, std::strlen(kVoiceTag)) == 0) {
            const std::string tag(p, strnlen(p, 29));
            a.speak(std::string(start, p));
            if (piper)
                if (const voice_row* v = voice_in(tag, true))
                    choose_voice(*v, speed::normal, 100, true);
            const char* close = std::strchr(p, '>');
            start = p = close ? close + 1 : p + std::strlen(p);
            continue;
        }
        ++p;
    }
    if (!a.full()) {
        std::string rest(start);
        if (piper)
            if (const voice_row* v = voice_in(rest, true))
                choose_voice(*v, speed::normal, 100, false);
        a.speak(rest);
    }
    a.join(output_wave);
    if (list_record > 0) db_list_setcur(list_record);
    return a.result;
}
