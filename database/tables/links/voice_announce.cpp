// Spoken announcements and the wording of texts for the speech engine (see
// voice_announce.h).
//
// The announcement file's name is made from the user's PIN and date stamp,
// which come from records: the name must stay one plain file name under the
// announcement folder, or no file is made. The speech engine is reached
// through one replaceable call, so tests see what would be spoken.
#include "database/tables/links/voice_announce.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_table.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

// ---- pronunciation table ----

constexpr int kPronunciationEntries = 2000;
struct pronunciation {
    char word[50];
    char replacement[50];
};
pronunciation g_pronunciations[kPronunciationEntries];

// Titles with a spoken form, in the order of the title table (titles
// without one cannot begin a text that one of these begins).
struct spoken_title {
    const char* title;
    const char* spoken;
};
constexpr spoken_title kSpokenTitles[] = {
    {"Mr.", "Mister "}, {"Mrs.", "misses "}, {"Ms.", "miss "},        {"RN.", "nurse "},
    {"LPN.", "nurse "}, {"Dr.", "doctor "},  {"Prof.", "professor "}, {"Phd.", "doctor "},
};

// The announcement kinds: text, file stem.
struct announcement_kind {
    int kind;
    const char* text;
    const char* stem;
};
constexpr int kSentBy = 24;
constexpr announcement_kind kAnnouncements[] = {
    {7, "You have a voice message", "vpush"},
    {21, "You have a voice message", "vphone"},
};
constexpr announcement_kind kAnyMessage{0, "You have a message", "mf"};

// The kinds VoiceCheckUpdateStaffNames makes again, in this order.
constexpr int kRebuiltKinds[] = {0, 24, 7};

constexpr const char* kVendorList = "/etc/tollgar/vocera_library.txt";
constexpr const char* kAnnouncementFolder = "/home/tollgar/record/message_from/";
constexpr const char* kAgiFolder = "/home/tollgar/.agi";
constexpr const char* kSwiftProgram = "/opt/swift/bin/swift";

voice_text_to_speech_fn g_tts = SystemTextToSpeech;

bool delimiter(char c) {
    return std::strchr(" !(),.<>?`", c) != nullptr || c == 0;
}

// Appends to a bounded output (size counted with the NUL).
void append(std::string& out, const std::string& text, int size) {
    for (char c : text)
        if (int(out.size()) < size - 1) out.push_back(c);
}

}  // namespace

int VoicePronunciationReset() {
    std::memset(g_pronunciations, 0, sizeof g_pronunciations);
    return 0;
}

int voice_pronunciation_add(const char* word, const char* replacement) {
    if (!word || !*word) return -1;
    for (pronunciation& p : g_pronunciations)
        if (!p.word[0]) {
            string_copy_max(p.word, word, sizeof p.word);
            string_copy_max(p.replacement, replacement ? replacement : "", sizeof p.replacement);
            return 0;
        }
    return -1;
}

int VoiceLookupPronunciation(const char* text, char* output, int output_size, int* consumed) {
    if (!text) return 0;
    for (const pronunciation& p : g_pronunciations) {
        if (!p.word[0]) break;
        const size_t n = std::strlen(p.word);
        if (strncasecmp(text, p.word, n) != 0 || std::strlen(text) < n || !delimiter(text[n]))
            continue;
        if (output && output_size > 0) string_copy_max(output, p.replacement, output_size);
        if (consumed) *consumed = int(n);
        return 1;
    }
    return 0;
}

int VoiceSpokenTitle(const char* text, char* output, int* consumed) {
    if (!text) return 0;
    for (const spoken_title& t : kSpokenTitles) {
        const size_t n = std::strlen(t.title);
        if (std::strncmp(text, t.title, n) != 0) continue;
        if (output) std::strcpy(output, t.spoken);
        if (consumed) *consumed = int(n);
        return 1;
    }
    return 0;
}

int voice_fix_pronunciation(char* output, int output_size, char* input, int text_size, int,
                            int read_flag) {
    if (!output || output_size < 1 || !input || !string_has_text(input, text_size)) return 0;
    std::string out;
    int replaced = 0;
    bool word_start = true;
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (int i = 0; input[i] && i < output_size;) {
        if (input[i] == '`') input[i] = '\'';
        char* at = input + i;
        if (!word_start) {
            out.push_back(*at);
            word_start = *at == ' ';
            ++i;
            continue;
        }
        // A time "0h:mm" is said without its leading zero.
        if (at[0] == '0' && digit(at[1]) && at[2] == ':' && digit(at[3]) && digit(at[4])) {
            ++i;
            word_start = false;
            continue;
        }
        char spoken[64];
        int n = 0;
        if (VoiceLookupPronunciation(at, spoken, sizeof spoken, &n) && n > 0) {
            out += spoken;
            replaced = 1;
            i += n;
            continue;
        }
        if (read_flag && strncasecmp(at, "read ", 5) == 0) {
            out += "reed ";
            i += 5;
            continue;
        }
        if (VoiceSpokenTitle(at, spoken, &n)) {
            out += spoken;
            i += n;
            continue;
        }
        out.push_back(*at);
        word_start = *at == ' ';
        ++i;
    }
    string_copy_max(output, out.c_str(), output_size);
    return replaced;
}

int VoiceApplyVoceraLibrary(const char* text, char* output, int output_size) {
    if (output && output_size > 0) string_copy_max(output, text ? text : "", output_size);
    std::ifstream list(platform::rooted(kVendorList));
    if (!list) return -1;
    std::string line;
    while (std::getline(list, line)) {
        if (line.size() > 199) line.resize(199);
        const size_t caret = line.find('^');
        if (caret == std::string::npos || !output || output_size < 1) continue;
        std::string word = trimmed_end(line.substr(0, caret), kCutSpace).substr(0, 99);
        std::string replacement = trimmed_end(line.substr(caret + 1), kCutSpace).substr(0, 99);
        if (word.empty()) continue;
        std::string o = output;
        // A word counts from the third character on, between delimiters.
        for (size_t pos = 2; pos + word.size() <= o.size(); ++pos) {
            if (strncasecmp(o.c_str() + pos, word.c_str(), word.size()) != 0) continue;
            if (!delimiter(o[pos - 1]) || o[pos - 1] == 0) continue;
            if (!delimiter(pos + word.size() < o.size() ? o[pos + word.size()] : 0)) continue;
            if (int(o.size() + replacement.size()) >= output_size) continue;
            o.replace(pos, word.size(), replacement);
        }
        string_copy_max(output, o.c_str(), output_size);
    }
    return 0;
}

void voice_strip_bar_sections(char* text, int size) {
    if (!text || size < 1) return;
    std::string s(text, strnlen(text, size_t(size)));
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '|') {
            out.push_back(s[i++]);
            continue;
        }
        const size_t close = s.find('|', i + 1);
        if (close == std::string::npos) break;  // an unpaired bar cuts the text
        i = close + 1;
    }
    string_copy_max(text, out.c_str(), size);
}

void voice_set_text_to_speech(voice_text_to_speech_fn fn) {
    g_tts = fn ? fn : SystemTextToSpeech;
}

int VoiceMakeAnnouncement(int force, int kind, const char* pin, const char* date,
                          const char* gender, const char* name, char* text_output, int text_size,
                          char* file_output, int file_size) {
    const announcement_kind* k = &kAnyMessage;
    for (const announcement_kind& a : kAnnouncements)
        if (a.kind == kind) k = &a;
    std::string text;
    std::string forward_pin, forward_stamp;
    const bool sent_by = kind == kSentBy;
    if (sent_by) {
        append(text, std::string("Sent by, ") + (name ? name : ""), text_size);
    } else {
        append(text, k->text, text_size);
        if (name && string_has_text(name, int(std::strlen(name)) + 1))
            append(text, std::string(" from ") + name, text_size);
        const _bann* m = db_bann_record();
        if (m && string_has_text(m->dbn_forward_pin, int(sizeof m->dbn_forward_pin)) &&
            !tables::same(m->dbn_forward_pin, m->dbn_pin) &&
            db_staff_find_pin(field_text(m->dbn_forward_pin, kCutNone).c_str()) > 0) {
            const _staff& s = *db_staff_record();
            char joined[64];
            table_person_name_join(joined, sizeof joined,
                                   field_text(s.dsf_first_name, kCutSpace).c_str(),
                                   field_text(s.dsf_last_name, kCutSpace).c_str());
            append(text, std::string(", forwarded by ") + joined, text_size);
            forward_pin = field_text(s.dsf_pin, kCutNone);
            forward_stamp = field_text(s.dsf_date_stamp, kCutNone);
        }
    }
    append(text, ".", text_size);
    if (text_output && text_size > 0) string_copy_max(text_output, text.c_str(), text_size);

    if (!pin || !string_has_text(pin, int(std::strlen(pin)) + 1)) return 0;
    if (SystemFileSize(kAgiFolder, "") < 0) return 0;
    // The speech program lies outside the fixed folders; it is looked for
    // under the root like them, so a private install has its own.
    if (SystemFileSize((platform::root_dir() + kSwiftProgram).c_str(), "") <= 0) return 0;

    std::string file =
        std::string(sent_by ? "sentby" : k->stem) + "." + pin + "." + (date ? date : "");
    if (!sent_by && !forward_pin.empty()) file += "." + forward_pin + "." + forward_stamp;
    file += ".wav";
    for (char& c : file)
        if (c == ' ') c = '_';
    // The name begins with its stem, so only a separator could take it out
    // of the announcement folder.
    if (file.find_first_of("/\\") != std::string::npos) {
        log_printf(3, 1, "", "VoiceMakeAnnouncement() not a plain file name: %s", file.c_str());
        return 0;
    }
    const std::string path = kAnnouncementFolder + file;
    if (force || SystemFileSize(path.c_str(), "") < 0) {
        char spoken[500] = "";
        std::string copy = text;
        voice_fix_pronunciation(spoken, sizeof spoken, copy.data(), int(copy.size()) + 1, 0, 0);
        table_voice_set_gender(gender ? gender : "");
        if (g_tts(4, spoken, path.c_str(), "staff_from", table_voice_get_gender(),
                  table_voice_get_language(), table_voice_get_rate(), 0, 0) < 0)
            return 0;
    }
    if (file_output && file_size > 0) string_copy_max(file_output, path.c_str(), file_size);
    return 0;
}

int VoiceCheckUpdateStaffNames(const char* change) {
    const std::string c = change ? change : "";
    const size_t first = c.find('^');
    if (first == std::string::npos) return 0;
    const size_t next = c.find('^', first + 1);
    std::string name =
        c.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
    if (name.empty()) return 0;
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // No forwarding text: the announcements are the user's own.
    if (_bann* m = db_bann_record()) {
        tables::put(m->dbn_pin, "");
        m->dbn_forward_pin[0] = 0;
    }
    _staff* s = db_staff_record();
    if (!s || !staff::lookup_possible()) return 0;
    int result = 0;
    for (int key : {4, 5}) {
        db_staff_setkey(key);
        char want[19];
        string_copy_pad_upper(want, name.c_str(), key == 4 ? 19 : 18);
        std::memcpy(s->res_id, db_system_code, sizeof s->res_id);
        if (key == 4) {
            std::memcpy(s->dsf_last_name, want, sizeof s->dsf_last_name);
            tables::empty(s->dsf_first_name);
        } else {
            std::memcpy(s->dsf_first_name, want, sizeof s->dsf_first_name);
            tables::empty(s->dsf_last_name);
        }
        auto matches = [&] {
            return key == 4 ? std::strncmp(s->dsf_last_name, want, sizeof s->dsf_last_name) == 0
                            : std::strncmp(s->dsf_first_name, want, sizeof s->dsf_first_name) == 0;
        };
        for (result = db_staff_find(); result > 0 && matches(); result = db_staff_next()) {
            char joined[64];
            table_person_name_join(joined, sizeof joined,
                                   field_text(s->dsf_first_name, kCutSpace).c_str(),
                                   field_text(s->dsf_last_name, kCutSpace).c_str());
            log_printf(3, 1, "", "VoiceCheckUpdateStaffNames() updating %s", joined);
            const std::string pin = field_text(s->dsf_pin, kCutNone);
            const std::string stamp = field_text(s->dsf_date_stamp, kCutNone);
            const std::string gender = field_text(s->dsf_gender, kCutNone);
            for (int kind : kRebuiltKinds) {
                char text[300], file[300];
                VoiceMakeAnnouncement(1, kind, pin.c_str(), stamp.c_str(), gender.c_str(), joined,
                                      text, sizeof text, file, sizeof file);
            }
        }
    }
    return result;
}
