// The voice-message table module: accessors of table 21 and the voice files
// (see voice.h).
//
// Every path built here from a record's or the server's text is checked
// before a file is touched: a name must be one plain path component and a
// stored path may not climb out of its folder with "..". A text that fails
// is logged and its file step skipped, so a bad record can never make the
// library remove or rename a file elsewhere. Walks that delete or rewrite
// find the first matching record again after each change and end when a
// change fails. Over the server link the voice record never comes back, so
// look-ups answer not found and walks end without a request.
//
// Divisions:
//   the traits of table 21 and the kind tables, the walks, the path checks
//     (one plain component, no climbing out) and the release of a shared
//     recording;
//   the accessors of the table template;
//   file names: the stored name turned into a local path, and the recording
//     disks;
//   reference counting and removal: voice mail with its file, a message's
//     recordings, a user's recordings, prompts and their renaming;
//   look-ups and adders, and the saved message text;
//   the phone channel of a port (with the zap base);
//   small text routines: session id, last word, doubled home folder, blanks to
//     underscores.
#include "database/tables/voice/voice.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/record_files.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_template.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

void load_disks_on_open();
void forget_zapbase();

struct voice_table : table_traits {
    static constexpr int database = VOICE_DATABASE;
    static constexpr int record_size = VOICE_RECORD_SIZE;
    static constexpr const char* config_key = "VOICISAM";
    static constexpr const char* prefix = "db_voice_";
    static void on_init() { load_disks_on_open(); }
    static inline table_state state{};
};
using voice = table_accessor<voice_table>;

// Owner kinds this module names.
constexpr int kVoiceMail = 1;
constexpr int kGreeting = 3;
constexpr int kRecordedName = 4;
constexpr int kDistributionGreeting = 5;
constexpr int kHangUp = 9;
constexpr int kMessageRecordingA = 10;
constexpr int kMessageRecordingB = 11;
constexpr int kRecordingOfRecord = 13;
constexpr int kStaffRecording = 19;
constexpr int kFirstPrompt = 32;
constexpr int kLastPrompt = 40;
constexpr int kMediaClip = 50;
constexpr int kMediaText = 51;
constexpr int kFirstNote = 61;
constexpr int kLastNote = 65;
constexpr int kEntryD = 68;
constexpr int kEntryE = 69;
// Record kinds.
constexpr int kVox = 1;
constexpr int kWav = 2;
constexpr int kGsm = 3;
constexpr int kEntry = 4;
constexpr int kMediaTextFile = 5;
constexpr int kMultimedia = 6;

// The file-name prefixes of the user recordings renamed with their owner.
struct named_kind {
    int owner_kind;
    const char* prefix;
};
constexpr named_kind kNamedKinds[] = {
    {kGreeting, "gr"},
    {kRecordedName, "name"},
    {kDistributionGreeting, "dist"},
    {kHangUp, "msghup"},
};

// The file extensions of message recordings by record kind.
struct kind_extension {
    int record_kind;
    const char* extension;
};
constexpr kind_extension kExtensions[] = {
    {kVox, ".vox"},
    {kGsm, ".gsm"},
    {kWav, ".wav"},
};

// The record kinds of the message types of voice_add_recording.
struct type_kind {
    int message_type;
    int record_kind;
};
constexpr type_kind kTypeKinds[] = {
    {1, kVox},
    {100, kGsm},
    {6, kMultimedia},
};

char g_disks[VOICE_RECORD_DISKS][200];

_voice* V() {
    return static_cast<_voice*>(voice::st().record);
}

void load_disks_on_open() {
    // ZAPBASE is read again at the first channel look-up of each opening.
    forget_zapbase();
    // Over the text link the server keeps the recordings: nothing to read.
    if (!voice::remote() || talvik_second_remote_mode) voice_load_record_disks();
}

bool own(const _voice& v) {
    return std::strncmp(v.res_id, db_system_code, sizeof v.res_id) == 0;
}

int walk_find() {
    return voice::lookup_possible() ? voice::find() : 0;
}
int walk_next() {
    return voice::lookup_possible() ? voice::next() : 0;
}

// A name taken from a record or the server may become part of a path only
// when it is one plain component; otherwise the caller skips its file step.
bool plain_name(const std::string& name, const char* caller) {
    if (platform::safe_file_name(name)) return true;
    log_printf(3, 1, "", "%s() not a plain file name: %s", caller, name.c_str());
    return false;
}

// True when a path holds a ".." component.
bool climbs(const std::string& path) {
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
                0 &&
            (end == std::string::npos ? path.size() - start : end - start) == 2)
            return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// RECORDDIR (at most 79 characters); false when the key is missing.
bool record_dir(std::string& out) {
    char value[80];
    if (config_get_key(nullptr, "RECORDDIR", value, sizeof value) != 0) return false;
    out = trimmed_end(value, kCutBlanksLines);
    return true;
}

// Removes a file by its system path; 0, or the errno of the failure.
int remove_file(const std::string& path) {
    if (std::remove(platform::rooted(path).c_str()) == 0) return 0;
    return errno ? errno : -1;
}

// "%s/%s/%s" of a directory, the recording folder and a file name, each
// without trailing blanks; false (logged) for a file name that is not plain.
bool recording_path(const std::string& directory, const std::string& folder,
                    const std::string& file, const char* caller, std::string& path) {
    const std::string name = trimmed_start(trimmed_end(file, kCutBlanksLines));
    if (!plain_name(name, caller)) return false;
    path.clear();
    // The parts are joined with one "/" at each seam; an empty part is left out.
    for (const std::string& part : {trimmed_end(directory, kCutBlanksLines), folder, name}) {
        if (part.empty()) continue;
        if (!path.empty() && path.back() != '/' && part.front() != '/') path += '/';
        if (!path.empty() && path.back() == '/' && part.front() == '/')
            path += part.substr(1);
        else
            path += part;
    }
    return true;
}

// Fills key 0 for a user's records of one owner kind and state (state 0:
// every state, since the id and state fields sort before every stored one).
void fill_user_key(_voice& v, const char* pin, int owner_kind, int state) {
    std::memcpy(v.res_id, db_system_code, sizeof v.res_id);
    tables::put(v.dvc_owner_pin, pin);
    v.dvc_owner_kind = static_cast<std::uint8_t>(owner_kind);
    v.dvc_state = static_cast<std::uint8_t>(state);
    tables::empty(v.dvc_id);
}

bool user_matches(const _voice& v, const char* pin, int owner_kind) {
    return own(v) && tables::same_as(v.dvc_owner_pin, pin) && v.dvc_owner_kind == owner_kind;
}

// The user's first record of an owner kind (any state), left current; false
// when there is none.
bool first_user_record(const char* pin, int owner_kind) {
    _voice* v = V();
    if (!v) return false;
    voice::setkey(0);
    fill_user_key(*v, pin, owner_kind, 0);
    const int r = walk_find();
    return r > 0 && user_matches(*v, pin, owner_kind);
}

// Lowers the reference count of the current record: rewritten while some
// are left, else deleted with the file at the path (which stays while the
// record does).
void release_shared(const std::string& file_path, bool log_to_mail_log) {
    _voice& v = *V();
    if (--v.dvc_references > 0) {
        voice::write();
        return;
    }
    // A record the table kept still names its file.
    if (voice::del() < 0 || file_path.empty()) return;
    if (remove_file(file_path) != 0 && log_to_mail_log)
        VoiceMailLogEvent(4, file_path.c_str(), "", "", nullptr);
}

int add_record(const char* directory, const char* record_number, const char* time_text,
               int owner_kind, int record_kind, const char* file_name, const char* pin,
               const char* second_pin, const char* description) {
    _voice* v = V();
    if (!v) return -1;
    std::memset(v, 0, sizeof *v);
    v->dvc_references = 1;
    v->dvc_owner_kind = static_cast<std::uint8_t>(owner_kind);
    v->dvc_state = 1;
    v->dvc_record_kind = static_cast<std::uint8_t>(record_kind);
    std::memcpy(v->res_id, db_system_code, sizeof v->res_id);
    tables::put(v->dvc_file_name, file_name);
    tables::put(v->dvc_owner_pin, pin);
    tables::put(v->dvc_pin3, "");
    tables::put(v->dvc_pin2, second_pin);
    tables::put(v->dvc_id, time_text);
    std::memcpy(v->dvc_sort, v->dvc_id, sizeof v->dvc_sort);
    db_descending_key(v->dvc_sort);
    tables::put_recno(v->dvc_related, std::atol(record_number ? record_number : ""));
    tables::put(v->dvc_directory, directory);
    tables::put(v->dvc_description, description);
    return voice::add();
}

}  // namespace

_voice* db_voice_record() {
    return V();
}

TG_DEFINE_MEMBERS(db_voice_, voice)

int db_voice_add() {
    return voice::add();
}
int db_voice_next_raw() {
    return voice::next_raw();
}
int db_voice_start_raw() {
    return voice::start_raw();
}

// ---- file names ----

int VoiceTranslateFileName(char* output, int output_size, const char* stored, int) {
    if (!output || output_size < 1) return -1;
    output[0] = 0;
    const std::string text = stored ? std::string(stored, strnlen(stored, 6000)) : "";
    const size_t at = text.find("record");
    if (at != std::string::npos) {
        // A stored path: from "record" on, under the home directory.
        std::string rest = trimmed_end(text.substr(at, 199), kCutBlanksLines);
        for (char& c : rest)
            if (c == '\\') c = '/';
        char home[200] = "";
        config_get_home(home, sizeof home);
        if (!home[0]) {
            log_printf(3, 1, "", "HOME is not defined in %s", "/tollgar.cfg");
            return -2;
        }
        if (climbs(rest)) {
            log_printf(3, 1, "", "VoiceTranslateFileName() path leaves its folder: %s",
                       rest.c_str());
            return -1;
        }
        std::string h = home;
        if (!h.empty() && h.back() == '/') h.pop_back();
        string_copy_max(output, (h + "/" + rest).c_str(), output_size);
        if (diagnostic_label_enabled("voice"))
            log_printf(3, 2, "", "VoiceTranslateFileName from %s to %s", text.c_str(), output);
        return 0;
    }
    // A directory: the folder and the current record's file name follow.
    std::string path = trimmed_end(text, kCutBlanksLines);
    if (path.empty() || path.back() != '/') path += "/";
    const _voice* v = V();
    const int record_kind = v ? v->dvc_record_kind : 0;
    if (path.find("tollgar") != std::string::npos)
        path += "record";
    else if (record_kind == kMultimedia)
        path += std::string("tollgar/public_html/multimedia") + TimeShareGetSlashName();
    else
        path += "tollgar/record";
    path += "/";
    std::string name;
    const int owner_kind = v ? v->dvc_owner_kind : 0;
    if (v && (owner_kind == kMessageRecordingA || owner_kind == kMessageRecordingB)) {
        const std::string related = trimmed_start(field_text(v->dvc_related, kCutNone));
        const std::string id = trimmed_start(field_text(v->dvc_id, kCutNone));
        if (record_kind == kMultimedia) {
            name = "mp3." + related + "." + id + ".mp3";
        } else {
            name = "lf." + related + "." + id;
            for (const kind_extension& e : kExtensions)
                if (e.record_kind == record_kind) name += e.extension;
        }
    } else if (v && owner_kind == kMediaClip) {
        name = "media." + field_text(v->dvc_related, kCutBlanksLines) + "." +
               field_text(v->dvc_id, kCutBlanksLines) + ".avi";
    } else if (v) {
        name = trimmed_start(field_text(v->dvc_file_name, kCutNone));
    }
    name = trimmed_end(name, kCutBlanksLines);
    if (!name.empty() && !plain_name(name, "VoiceTranslateFileName")) return -1;
    string_copy_max(output, trimmed_end(path + name, kCutBlanksLines).c_str(), output_size);
    if (diagnostic_label_enabled("voice"))
        log_printf(3, 1, "", "VoiceTranslateFileName returning %s", output);
    return 0;
}

int voice_load_record_disks() {
    for (char* d : g_disks) d[0] = 0;
    char value[80];
    if (config_get_key(nullptr, "RECORDDISKS", value, sizeof value) != 0) {
        char home[200] = "";
        config_get_key(nullptr, "HOME", home, sizeof home);
        string_copy_max(g_disks[0], home, sizeof g_disks[0]);
        return 1;
    }
    auto ends_path = [](char c) { return c == 0 || c == ' ' || c == ',' || c == ':' || c == ';'; };
    int count = 0;
    const char* p = value;
    while (count < VOICE_RECORD_DISKS) {
        while (*p == ' ') ++p;
        if (!*p) break;
        std::string path;
        while (!ends_path(*p)) path.push_back(*p++);
        ++count;
        // A path of just "0" ends the list; a "0" inside a path is a
        // character of it.
        if (path == "0") break;
        if (path[0] != '/') path.insert(0, "/");
        string_copy_max(g_disks[count - 1], path.c_str(), sizeof g_disks[0]);
        if (*p) ++p;
    }
    return count;
}

const char* voice_record_disk(int index) {
    return index >= 0 && index < VOICE_RECORD_DISKS ? g_disks[index] : "";
}

void voice_pick_record_disk(char* output, int output_size) {
    if (!output || output_size < 1) return;
    // Free space is not known here (it reads as 0 for every directory), so
    // the first directory keeps the lead.
    string_copy_max(output, g_disks[0], output_size);
}

// ---- reference counting and removal ----

int voice_mail_delete_with_file() {
    _voice* v = V();
    if (!v) return -1;
    if (--v->dvc_references > 0) return voice::write() < 0 ? -1 : 0;
    // A record the table kept still names its file.
    if (voice::del() < 0) return -1;
    const int owner_kind = v->dvc_owner_kind;
    if (owner_kind == kVoiceMail) return -1;
    if (owner_kind >= kFirstNote && owner_kind <= kLastNote) {
        const std::string second = trimmed_start(field_text(v->dvc_pin2, kCutBlanksLines));
        const std::string owner = trimmed_start(field_text(v->dvc_owner_pin, kCutBlanksLines));
        const std::string id = trimmed_start(field_text(v->dvc_id, kCutBlanksLines));
        for (const std::string* part : {&second, &owner, &id})
            if (!part->empty() && !plain_name(*part, "voice_mail_delete_with_file")) return -1;
        char path[200];
        std::snprintf(path, sizeof path, "/home/tollgar/record/usernote%s.%s.%s.%s.txt",
                      TimeShareGetDotName(), second.c_str(), owner.c_str(), id.c_str());
        if (const int err = remove_file(path)) {
            log_printf(3, 2, "", "voice_mail_delete_with_file() error %d deleting note file %s",
                       err, path);
            return -1;
        }
        return 0;
    }
    char path[200];
    if (VoiceTranslateFileName(path, sizeof path, field_text(v->dvc_directory, kCutNone).c_str(),
                               200) < 0)
        return -1;
    if (const int err = remove_file(path)) {
        log_printf(3, 2, "", "voice_mail_delete_with_file() error %d deleting file %s", err, path);
        return -1;
    }
    return 0;
}

int db_voice_release_for_message() {
    _bann* m = db_bann_record();
    _voice* v = V();
    if (!m || !v) return 0;
    const long record = m->dbn_voice_record;
    if (record <= 0) return 0;
    int existed = 0;
    if (voice::setcur(int(record)) > 0) {
        existed = 1;
        const long shared = v->dvc_shared;
        voice::del();
        if (shared > 0 && voice::setcur(int(shared)) > 0) {
            std::string folder;
            if (!record_dir(folder)) folder = "tollgar/record";
            std::string path;
            if (!recording_path(field_text(v->dvc_directory, kCutNone), folder,
                                field_text(v->dvc_file_name, kCutNone),
                                "db_voice_release_for_message", path))
                path.clear();
            release_shared(path, true);
        }
    }
    m->dbn_voice_record = 0;
    db_bann_write();
    return existed;
}

void voice_delete_user_recordings(const char* pin) {
    std::string folder;
    if (!V() || !record_dir(folder)) return;
    _voice& v = *V();
    // Voice mail: the shared recording loses one reference, then the
    // user's record goes.
    while (first_user_record(pin, kVoiceMail)) {
        const std::string file = field_text(v.dvc_file_name, kCutNone);
        const int mine = voice::getcur();
        const long shared = v.dvc_shared;
        if (shared > 0 && voice::setcur(int(shared)) > 0) {
            std::string path;
            if (!recording_path(field_text(v.dvc_directory, kCutNone), folder, file,
                                "voice_delete_user_recordings", path))
                path.clear();
            release_shared(path, false);
        }
        if (shared == mine) continue;  // the user's record was its own recording
        if (voice::setcur(mine) <= 0 || voice::del() < 0) break;
    }
    for (int kind : {kGreeting, kDistributionGreeting, kRecordedName}) {
        while (first_user_record(pin, kind)) {
            std::string path;
            if (recording_path(field_text(v.dvc_directory, kCutNone), folder,
                               field_text(v.dvc_file_name, kCutNone),
                               "voice_delete_user_recordings", path))
                remove_file(path);
            if (voice::del() < 0) break;
        }
    }
}

int voice_count_user_messages(int state, const char* pin) {
    _voice* v = V();
    if (!v) return 0;
    voice::setkey(0);
    fill_user_key(*v, pin, kVoiceMail, state);
    int count = 0;
    for (int r = walk_find(); r > 0 && user_matches(*v, pin, kVoiceMail) && v->dvc_state == state;
         r = walk_next())
        ++count;
    return count;
}

int voice_find_user_record(int owner_kind, const char* pin) {
    _voice* v = V();
    if (!v) return 0;
    voice::setkey(0);
    fill_user_key(*v, pin, owner_kind, 1);
    const int r = walk_find();
    if (r > 0 && user_matches(*v, pin, owner_kind) && v->dvc_state == 1) return voice::getcur();
    return 0;
}

void voice_delete_user_prompts(const char* pin) {
    for (int kind = kFirstPrompt; kind <= kLastPrompt; ++kind)
        if (voice_find_user_record(kind, pin) > 0) voice::del();
}

int VoiceRenameUserRecordings(const char* old_pin, const char* new_pin) {
    // The PINs count up to their first blank: compared after that cut, so
    // that a rename to the same user cannot find its own records for ever.
    auto cut = [](const char* pin) {
        std::string s = pin ? pin : "";
        return s.substr(0, s.find(' '));
    };
    const std::string from = cut(old_pin), to = cut(new_pin);
    if (from == to) return 0;
    std::string folder;
    _voice* v = V();
    if (!v || !record_dir(folder)) return 0;
    const bool files = plain_name(to, "VoiceRenameUserRecordings");
    voice::setkey(4);
    int changed = 0;
    for (;;) {
        std::memcpy(v->res_id, db_system_code, sizeof v->res_id);
        tables::put(v->dvc_owner_pin, from.c_str());
        const int r = walk_find();
        if (r <= 0 || !own(*v) || !tables::same_as(v->dvc_owner_pin, from.c_str())) break;
        // The file moved to the new name, from the old (empty: none).
        std::string moved_to, moved_from;
        for (const named_kind& k : kNamedKinds) {
            if (k.owner_kind != v->dvc_owner_kind || !files) continue;
            const std::string old_name = cut(field_text(v->dvc_file_name, kCutNone).c_str());
            if (!plain_name(old_name, "VoiceRenameUserRecordings")) continue;
            const std::string new_name = std::string(k.prefix) + "." + to + ".zad";
            if (std::rename(platform::rooted(folder + "/" + old_name).c_str(),
                            platform::rooted(folder + "/" + new_name).c_str()) == 0) {
                moved_from = platform::rooted(folder + "/" + old_name);
                moved_to = platform::rooted(folder + "/" + new_name);
            }
            tables::put(v->dvc_file_name, new_name.c_str());
        }
        tables::put(v->dvc_owner_pin, to.c_str());
        if (voice::write() < 0) {
            // The stored record still names the file by its old name: the
            // file goes back there, or the recording is lost to its record.
            if (!moved_to.empty()) std::rename(moved_to.c_str(), moved_from.c_str());
            break;
        }
        changed = 1;
    }
    return changed;
}

// ---- look-ups and adders ----

int db_voice_find_for_record(int owner_kind, int record_kind, const char* record_number,
                             const char* id) {
    _voice* v = V();
    if (!v || !voice::lookup_possible()) return 0;
    voice::setkey(5);
    char related[12], want_id[12];
    tables::put_recno(related, std::atol(record_number ? record_number : ""));
    const bool with_id = id && string_has_text(id, 12);
    tables::put(want_id, with_id ? id : "");
    std::memcpy(v->res_id, db_system_code, sizeof v->res_id);
    v->dvc_owner_kind = static_cast<std::uint8_t>(owner_kind);
    v->dvc_record_kind = static_cast<std::uint8_t>(record_kind);
    std::memcpy(v->dvc_related, related, sizeof related);
    if (with_id)
        std::memcpy(v->dvc_id, want_id, sizeof want_id);
    else
        tables::empty(v->dvc_id);
    return voice::lookup([&](const char*) {
               return own(*v) && v->dvc_owner_kind == owner_kind &&
                      v->dvc_record_kind == record_kind && tables::same(v->dvc_related, related) &&
                      (!with_id || tables::same(v->dvc_id, want_id));
           }) > 0
               ? 1
               : 0;
}

int db_voice_find_for_recno(int owner_kind, int record_kind, long record_number) {
    return db_voice_find_for_record(owner_kind, record_kind, std::to_string(record_number).c_str(),
                                    "");
}

int voice_add_recording(const char* directory, const char* ignored, const char* record_number,
                        const char* time_text, int owner_kind, int message_type,
                        const char* file_name, const char* pin, const char* second_pin,
                        const char* description) {
    int record_kind = kWav;
    for (const type_kind& t : kTypeKinds)
        if (t.message_type == message_type) record_kind = t.record_kind;
    return voice_add_recording_kind(directory, ignored, record_number, time_text, owner_kind,
                                    record_kind, file_name, pin, second_pin, description);
}

int voice_add_recording_kind(const char* directory, const char*, const char* record_number,
                             const char* time_text, int owner_kind, int record_kind,
                             const char* file_name, const char* pin, const char* second_pin,
                             const char* description) {
    return add_record(directory, record_number, time_text, owner_kind, record_kind, file_name, pin,
                      second_pin, description);
}

int voice_add_message_recording(long record_number, const char* directory, const char* file_name,
                                const char* pin) {
    if (db_voice_find_for_recno(kRecordingOfRecord, kWav, record_number)) return 0;
    char now[12];
    datetime_now_dtsec(now);
    return add_record(directory, std::to_string(record_number).c_str(), now, kRecordingOfRecord,
                      kWav, file_name, pin, "", "");
}

int voice_add_kind_d_record(const char* directory, const char* record_number, const char* pin) {
    char now[12];
    datetime_now_dtsec(now);
    return add_record(directory, record_number, now, kEntryD, kEntry, "", pin, "", "");
}

int voice_add_kind_e_record(const char* directory, const char* record_number, const char* pin) {
    char now[12];
    datetime_now_dtsec(now);
    return add_record(directory, record_number, now, kEntryE, kEntry, "", pin, "", "");
}

int staff_recording_available(long record_number) {
    if (!db_voice_find_for_recno(kStaffRecording, kEntry, record_number)) return 0;
    char path[200];
    if (VoiceTranslateFileName(path, sizeof path, field_text(V()->dvc_directory, kCutNone).c_str(),
                               200) < 0)
        return 0;
    // A missing file (-1) is no recording, nor is an empty one.
    return SystemFileSize(path, "") > 0 ? 1 : 0;
}

void VoiceSaveMessageText(const char* text) {
    const _bann* m = db_bann_record();
    if (!m || !V()) return;
    const std::string record = std::to_string(db_bann_getcur());
    char now[12];
    datetime_now_dtsec(now);
    const std::string stamp = trimmed_start(now);
    const std::string path = std::string("/home/tollgar/public_html/multimedia/") +
                             TimeShareGetNameSlash() + stamp + "." + record;
    char body[500];
    string_copy_max(body, text ? text : "", sizeof body);
    SystemWriteFile(body, -1, path.c_str(), 0);
    const std::string name = field_text(m->dbn_name, kCutNone);
    if (table_find_media_record(db_bann_getcur(), name.c_str()) > 0) voice::del();
    voice_add_recording_kind(path.c_str(), "", record.c_str(), stamp.c_str(), kMediaText,
                             kMediaTextFile, name.c_str(), "", "", "");
    SystemSetFileMode(path.c_str(), 0644);
}

namespace {

int g_zapbase = -1;  // -1 until read; 0 when ZAPBASE holds no number
int g_last_channel = 0;

void forget_zapbase() {
    g_zapbase = -1;
}

int answer_channel(int channel, const char* name, char* output, int size) {
    g_last_channel = channel;
    if (output && size > 0) {
        if (name && string_has_text(name, 60))
            string_copy_max(output, trimmed_end(name, kCutBlanksLines).c_str(), size);
        else
            std::snprintf(output, size_t(size), "DAHDI/%d", channel);
    }
    return channel;
}

}  // namespace

int VoiceFindPhoneChannel(const char* port, char* channel_name, int size, long device_record) {
    std::string p = port ? port : "";
    if (!p.empty() && (p[0] == '~' || p[0] == '!')) p.erase(0, 1);
    if (g_zapbase < 0) {
        char value[10] = "";
        g_zapbase = 0;
        if (config_get_key(nullptr, "ZAPBASE", value, sizeof value) == 0 &&
            string_is_number(value, int(sizeof value)) == 0)
            g_zapbase = std::atoi(value);
    }
    g_last_channel = 0;
    if (g_zapbase > 0) {
        const long wanted = std::atol(p.c_str());
        for (int channel = 1; channel <= 4; ++channel)
            if (g_zapbase + channel - 1 == wanted)
                return answer_channel(channel, nullptr, channel_name, size);
        return 0;
    }
    _hard* h = db_hard_record();
    if (!h) return 0;
    char want[11];
    tables::put(want, p.c_str());
    auto direct_line = [&] {
        return std::strncmp(h->res_id, db_system_code, 4) == 0 &&
               tables::same_as(h->device_type, "DIRECTLINE");
    };
    auto answer = [&] {
        return answer_channel(std::atoi(field_text(h->comm_port, kCutNone).c_str()),
                              field_text(h->epage, kCutNone).c_str(), channel_name, size);
    };
    if (device_record > 0) {
        if (db_hard_setcur(int(device_record)) > 0 && direct_line() &&
            tables::same(h->pager_phone, want))
            return answer();
        return 0;
    }
    db_hard_setkey(8);
    std::memcpy(h->res_id, db_system_code, 4);
    std::memcpy(h->pager_phone, want, sizeof want);
    for (int r = db_hard_find(); r > 0 && direct_line(); r = db_hard_next())
        if (tables::same(h->pager_phone, want)) return answer();
    return 0;
}

// ---- small text routines ----

const char* voice_session_id(const char* text, int mode) {
    static char id[16];
    if (mode == 1) return string_has_text(id, 16) ? id : text;
    string_copy_max(id, text ? text : "", sizeof id);
    return id;
}

void voice_drop_last_word(char* text, int size) {
    if (!text || size < 1) return;
    std::string s = field_text(text, size_t(size), kCutBlanksLines);
    const size_t at = s.find_last_of(' ');
    s = at == std::string::npos ? std::string() : trimmed_end(s.substr(0, at), kCutBlanksLines);
    string_copy_max(text, s.c_str(), size);
}

void voice_fix_doubled_home(char* path) {
    if (!path || std::strncmp(path, "/home/", 6) != 0) return;
    char* first = path + 6;
    char* slash = std::strchr(first, '/');
    if (!slash) return;
    const size_t n = size_t(slash - first);
    char* second = slash + 1;
    if (std::strncmp(first, second, n) != 0 || (second[n] != '/' && second[n] != 0)) return;
    // "/home/a/a/rest" becomes "/home/a/rest".
    std::memmove(slash, second + n, std::strlen(second + n) + 1);
}

void voice_blanks_to_underscores(char* text) {
    for (char* p = text; p && *p; ++p)
        if (*p == ' ') *p = '_';
}
