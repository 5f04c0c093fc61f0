// Public-address preamble and speech markup (see preamble_speech.h).
//
// The preamble file's name carries the preamble message's time stamp: taken
// from the record, it must be one plain file-name part (letters, digits, '.',
// '-', '_'), otherwise no file is made or named and the refusal is logged.
// The "#signature" of a preamble names the user who launched the message the
// preamble is spoken for: the preamble's own definition was launched by no
// one, so the launching message's PIN is taken before the preamble is read.
#include "commands/voice/preamble_speech.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "database/tables/messages/bann.h"
#include "database/records/bann_record.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/records/staff_record.h"
#include "database/tables/system/syspa.h"
#include "database/records/syspa_record.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/links/voice_announce.h"
#include "engine/hardware/hardware_list.h"
#include "engine/messaging/intercom_zones.h"
#include "engine/sign/delivery_support.h"
#include "engine/state/server_message_fields.h"
#include "engine/text/text_macros.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_queries.h"
#include "messages/message_lookups.h"
#include "messages/person_names.h"
#include "messages/speech_assembly.h"
#include "messages/variable_references.h"
#include "messages/voice_files.h"
#include "messages/voice_selection.h"
#include "platform/paths.h"

namespace {

constexpr const char* kPreambleDirectory = "PUBLIC ADDRESS PREAMBLE       ";
constexpr const char* kDefaultPreamble = "DEFAULT PUBLIC ADDRESS        ";
constexpr int kTextSize = 6000;
constexpr int kPreambleTextSize = 400;

int g_first_done = 0;

// One switch word: its language and its rates in the system-parameter
// record, each language's three (normal, slow, fast) for piper and for the
// other engine. Longer words come first so that "#englishslow" is not taken
// for "#english".
using language_rates = int32_t (_syspa::*)[3];
enum pace { normal = 0, slow = 1, fast = 2 };
struct switch_word {
    std::string_view word;
    const char* language;
    language_rates piper_rates;
    language_rates other_rates;
    pace rate;
};
constexpr std::array<switch_word, 9> kSwitchWords{{
    {"#englishslow", "english", &_syspa::piper_rates_english, &_syspa::speech_rates_english, slow},
    {"#englishfast", "english", &_syspa::piper_rates_english, &_syspa::speech_rates_english, fast},
    {"#english", "english", &_syspa::piper_rates_english, &_syspa::speech_rates_english, normal},
    {"#spanishslow", "spanish", &_syspa::piper_rates_spanish, &_syspa::speech_rates_spanish, slow},
    {"#spanishfast", "spanish", &_syspa::piper_rates_spanish, &_syspa::speech_rates_spanish, fast},
    {"#spanish", "spanish", &_syspa::piper_rates_spanish, &_syspa::speech_rates_spanish, normal},
    {"#frenchslow", "french", &_syspa::piper_rates_french, &_syspa::speech_rates_french, slow},
    {"#frenchfast", "french", &_syspa::piper_rates_french, &_syspa::speech_rates_french, fast},
    {"#french", "french", &_syspa::piper_rates_french, &_syspa::speech_rates_french, normal},
}};

// Selects the word's language with its rate; the rate it set.
int select_language(const switch_word& w) {
    const bool piper = VoicePiperPresent() != 0;
    const _syspa* s = db_syspa_record();
    const int rate = s ? (s->*(piper ? w.piper_rates : w.other_rates))[w.rate] : 0;
    VoiceSetLanguage(w.language, rate, piper ? 100 : 170);
    return rate;
}

// Inserts the tag at the position when the text stays shorter than size.
bool insert(std::string& text, std::size_t at, const std::string& tag, int size) {
    if (int(text.size() + tag.size()) >= size) return false;
    text.insert(at, tag);
    return true;
}

std::string prosody_tag() {
    char tag[64];
    std::snprintf(tag, sizeof tag, "<prosody rate=\"%f\">", VoiceRateFactor());
    return tag;
}

std::string voice_tag() {
    return std::string("<voice name='") + VoiceDefaultName() + "'>";
}

// "#signature" becomes the launching user's name in front of the text.
void add_signature(char* text, int size, const char* pin) {
    char* at = text ? std::strstr(text, "#signature") : nullptr;
    if (!at || !pin || db_staff_find_pin(pin) <= 0) return;
    const _staff* s = db_staff_record();
    char first[19] = {}, last[20] = {};
    std::memcpy(first, s->dsf_first_name, sizeof s->dsf_first_name);
    std::memcpy(last, s->dsf_last_name, sizeof s->dsf_last_name);
    string_trim_blanks(first);
    string_trim_blanks(last);
    char name[80];
    PersonNameJoin(name, sizeof name, first, last);
    std::string rest(text);
    rest.erase(std::size_t(at - text), 10);
    const std::string out = std::string("Sent by, ") + name + ". " + rest;
    string_copy_max(text, out.c_str(), size);
}

// The preamble file of the preamble message in the buffer; empty when its
// stamp is not one plain file-name part.
std::string preamble_path(long record) {
    const _bann* b = db_bann_record();
    const std::string stamp = trimmed(field_text(b->dbn_created_dtsec, sizeof b->dbn_created_dtsec));
    const std::string company = TimeShareGetDotName();
    if (!record_file_name_part(stamp) || (!company.empty() && !record_file_name_part(company)))
        return {};
    char path[200];
    std::snprintf(path, sizeof path, "/home/tollgar/record/pc.preamble%s.%ld.%s.wav",
                  company.c_str(), record, stamp.c_str());
    return path;
}

// Sends the file to the speaker's node ("WS").
void send_to_speaker(const char* path, _hardware* device) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    const int duration = BannerDurationOfMessage();
    w->dwc_flag = 1;
    w->dwc_zone = 1;
    w->dwc_record_num = db_bann_getcur();
    w->dwc_baudrate = duration;
    wtc_set_priority(duration);
    string_copy_max(wtc_pending_text, path, sizeof wtc_pending_text);
    string_copy_pad(wtc_pending_node, device->node_name, int(sizeof wtc_pending_node));
    if (command_wtc(WtcAction::add, WtcCommand::WS, WtcProcess::BB, WtcProcess::BB,
                    device->banner_pid, device->banner_wpid) != 0)
        wtc_write_error_log("preamble_speech", __LINE__);
}

// A recording of the preamble converted into the file; false when it has none.
bool from_recording(const std::string& file, const std::string& dir, const std::string& name) {
    const _bann* b = db_bann_record();
    const char* ext = BannerVoiceFileExtension();
    char found[300] = {};
    const char* how = nullptr;
    if (BannerFindInstanceRecordingFile(b->dbn_stream, found, sizeof found, ext) > 0)
        how = "using recorded file";
    else if (BannerFindIntercomRecordingFile(b->dbn_voice_record, found, sizeof found, ext) > 0)
        how = "using recorded to play file";
    else if (BannerFindMessageRecordingFile(db_bann_getcur(), found, sizeof found, ext) > 0)
        how = "using prerecorded file";
    if (!how) return false;
    if (!g_first_done)
        log_printf(3, 3, "", "BannerCheckAudioTranslatePreamble() dir=%s msg=%s, %s %s.",
                   dir.c_str(), name.c_str(), how, found);
    SpeechConvertAudio(found, file.c_str(), 0);
    return true;
}

// The preamble's text, marked up and spoken into the file (or joined from
// text and waves); false when it has no text.
bool from_text(const std::string& file, const std::string& dir, const std::string& name,
               const char* launcher) {
    const _bann* b = db_bann_record();
    char lines[5][71] = {};
    const char* sources[5] = {b->dbn_text, b->dbn_text + 70, b->dbn_text + 140, b->dbn_text_more,
                              b->dbn_text_more + 70};
    for (int i = 0; i < 5; ++i) std::memcpy(lines[i], sources[i], 70);
    char joined[kPreambleTextSize] = {};
    BannerJoinTextLines(joined, kPreambleTextSize, lines[0], lines[1], lines[2], lines[3], lines[4],
                        0);
    if (!joined[0]) return false;
    add_signature(joined, kPreambleTextSize, launcher);
    static char buffer[kTextSize];
    std::memset(buffer, 0, sizeof buffer);
    if (voice_fix_pronunciation(buffer, kTextSize, joined, kPreambleTextSize, 0, 0) > 0)
        log_printf(3, 2, "", "BannerCheckAudioTranslatePreamble()() before='%s' after='%s'", joined,
                   buffer);
    if (!buffer[0]) string_copy_max(buffer, joined, kTextSize);
    const int audio_option = b->dbn_audio_opt[0];
    BannerSpeechMarkup(buffer, kTextSize);
    const int spoken = banner_decode_message_macros(buffer, kTextSize);
    voice_strip_bar_sections(buffer, kTextSize);
    if (spoken > 0) {
        char temporary[200];
        std::snprintf(temporary, sizeof temporary, "/home/tollgar/tgbanner%s_%s.wav",
                      TimeShareGetDotName(), BannerUniqueFileTag());
        const int error = SpeechTextToSpeech(0, buffer, temporary, "dxxx_tgbanner",
                                             static_cast<unsigned char>(VoiceGetGender()[0]),
                                             "english", VoiceGetRate(), 0, audio_option);
        if (error) {
            log_printf(3, 1, "", "BannerCheckAudioTranslatePreamble() TTS error %d", error);
        } else {
            log_printf(3, 2, "",
                       "BannerCheckAudioTranslatePreamble() dir=%s msg=%s, using TTS for audio.",
                       dir.c_str(), name.c_str());
            SpeechConvertAudio(temporary, file.c_str(), audio_option);
            SystemSetFileMode(file.c_str(), 0644);
        }
        std::remove(platform::rooted(temporary).c_str());
    } else {
        BannerCombineTextAndWave(buffer, kTextSize, file.c_str());
    }
    return true;
}

}  // namespace

void BannerCheckAudioTranslatePreamble(char* path, int size, _hardware* device) {
    if (!path || size <= 0) return;
    if (device) {
        if (string_has_text(path, size)) send_to_speaker(path, device);
        g_first_done = 1;
        return;
    }
    path[0] = 0;
    const int kept = db_bann_getcur();
    const std::string launcher = bann_field_text(&_bann::dbn_launched_by);
    const std::string wanted = bann_field_text(&_bann::dbn_related_name);
    int preamble = wanted.empty() ? 0 : BannerFindMessage(kPreambleDirectory, "", wanted.c_str());
    if (preamble <= 0) preamble = BannerFindMessage(kPreambleDirectory, "", kDefaultPreamble);
    std::string file;
    if (preamble <= 0) {
        log_printf(3, 0, "", "BannerCheckAudioTranslatePreamble() not preamble file found.");
    } else {
        const _bann* b = db_bann_record();
        const std::string dir = trimmed(field_text(b->dbn_directory, 31)), name = trimmed(field_text(b->dbn_name, 31));
        file = preamble_path(preamble);
        if (file.empty()) {
            log_printf(3, 0, "",
                       "BannerCheckAudioTranslatePreamble() dir=%s msg=%s, file name refused",
                       dir.c_str(), name.c_str());
        } else if (SystemFileSize(file.c_str(), nullptr) > 0) {
            if (!g_first_done)
                log_printf(3, 3, "",
                           "BannerCheckAudioTranslatePreamble() dir=%s msg=%s, using previous "
                           "preamble file %s.",
                           dir.c_str(), name.c_str(), file.c_str());
        } else if (!from_recording(file, dir, name) &&
                   !from_text(file, dir, name, launcher.c_str())) {
            file.clear();  // nothing to say: an empty path
        }
    }
    string_copy_max(path, file.c_str(), size);
    if (kept > 0) db_bann_setcur(kept);
    g_first_done = 1;
}

void BannerAddSignatureToSpeech(char* text, int size) {
    add_signature(text, size, bann_field_text(&_bann::dbn_launched_by).c_str());
}

int BannerSpeechMarkup(char* text, int size) {
    const int kept_list = db_list_getcur();
    if (!text || size <= 0) return kept_list > 0 ? db_list_setcur(kept_list) : 0;
    std::string s(text);
    const auto lead = s.find_first_not_of(' ');
    s.erase(0, lead == std::string::npos ? s.size() : lead);
    select_language(kSwitchWords[2]);  // "#english"
    bool open = false, tagged = false;
    std::size_t i = 0;
    while (i < s.size()) {
        if (VariableParseReference(s.c_str() + i, 0) == 0 && current_variable.voice) {
            if (open && insert(s, i, "</prosody>", size)) {
                i += 10;
                open = false;
            }
            i += std::max<std::size_t>(1, std::strlen(current_variable.name));
            continue;
        }
        const switch_word* hit = nullptr;
        for (const switch_word& w : kSwitchWords)
            if (s.compare(i, w.word.size(), w.word) == 0) {
                hit = &w;
                break;
            }
        if (hit) {
            if (select_language(*hit) > 0) {
                s.erase(i, hit->word.size());
                if (open && insert(s, i, "</prosody>", size)) {
                    i += 10;
                    open = false;
                }
                const std::string prosody = prosody_tag();
                if (insert(s, i, prosody, size)) {
                    i += prosody.size();
                    open = true;
                    tagged = true;
                }
                const std::string voice = voice_tag();
                if (insert(s, i, voice, size)) i += voice.size();
            } else {
                i += hit->word.size();  // the word stays: only the language changed
            }
            continue;
        }
        if (!tagged) {
            tagged = true;
            const std::string prosody = prosody_tag();
            if (insert(s, i, prosody, size)) {
                i += prosody.size();
                open = true;
            }
            const std::string voice = voice_tag();
            if (insert(s, i, voice, size)) i += voice.size();
        }
        ++i;
    }
    if (open) insert(s, s.size(), "</prosody>", size);
    string_copy_max(text, s.c_str(), size);
    return kept_list > 0 ? db_list_setcur(kept_list) : 0;
}

void BannerSetVoiceGender() {
    const int kept = db_staff_getcur();
    const std::string pin = bann_field_text(&_bann::dbn_launched_by);
    if (!pin.empty() && db_staff_find_pin(pin.c_str()) > 0) {
        char gender[3] = {};
        std::memcpy(gender, db_staff_record()->dsf_gender, sizeof db_staff_record()->dsf_gender);
        VoiceSetGender(gender);
    } else {
        const _syspa* s = db_syspa_record();
        const char gender[2] = {s ? char(s->voice_gender) : char(0), 0};
        VoiceSetGender(gender);
    }
    if (kept > 0) db_staff_setcur(kept);
}

void preamble_speech_reset() {
    g_first_done = 0;
}
