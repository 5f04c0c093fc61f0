// Voice recording files and PBX publishing (see voice_files.h).
//
// The recording look-ups share one path: find the voice record (by owner
// kind and a list of record kinds, or by its number and a set of kinds),
// translate its stored name into a local path and answer the file's size.
//
// Publishing never runs a shell: the message name becomes the file's base
// name only when it is made of letters, digits, '_', '.' and '-' and does not
// begin with '.', the recording is copied in-process, and every new file is
// made in a private folder beside the destination (mkdtemp, mkstemps) and
// renamed into place, so a reader of the PBX folder never sees half a file
// and no fixed temporary name can be raced. The announcement in place stays
// until a new one is whole: only a new file that was made and is not empty
// replaces it, and the same announcement under the other extension (".gsm"
// or ".wav", which the telephone system would otherwise still find) goes
// only then. A step that fails is logged, leaves the folder as it was and
// the routine answers 0.
#include "messages/voice_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/link/tio.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/speech_assembly.h"
#include "platform/paths.h"

namespace {

constexpr int kPathWidth = 200;
constexpr int kOwnerMessageRecording = 10;
constexpr int kOwnerInstanceRecording = 11;
constexpr int kKindMp3 = 6;
constexpr int kFileMode = 0644;
constexpr const char* kAgiFlagFolder = "/home/tollgar/.agi";
constexpr const char* kPbxFolder = "/var/lib/asterisk/sounds/";
constexpr const char* kVoiceEvacFolder = "/home/tollgar/public_html/voice_evac/";
constexpr const char* kPbxDirectory = "SYSTEM.PBX";
constexpr const char* kVoiceEvacDirectory = "SYSTEM.VOICE EVAC CONTROL";

struct voice_format {
    const char* contains;
    const char* extension;
    int code;
};
// Tested in order: a value holding both "wav" and "gsm" gives ".wav".
constexpr std::array<voice_format, 3> kVoiceFormats{{
    {"wav", ".wav", 2},
    {"gsm", ".gsm", 100},
    {"vox", ".vox", 1},
}};
constexpr voice_format kDefaultFormat{"", ".gsm", 100};

int g_format_code = kDefaultFormat.code;

bool tables_remote() {
    return tio_link_remote() != 0 || talvik_second_remote_mode != 0;
}

// The size of the current voice record's file, its path in the buffer.
int translate_current(char* path, int size) {
    const _voice* v = db_voice_record();
    if (!v || !path || size < 1) return -1;
    const int width = size < kPathWidth ? size : kPathWidth;
    if (VoiceTranslateFileName(path, width, v->dvc_directory, sizeof v->dvc_directory) != 0)
        return -1;
    return static_cast<int>(SystemFileSize(path, nullptr));
}

// The first voice record of the owner kind found for the number among the
// record kinds, in order (a kind of 0 ends the list).
int find_by_owner(int owner_kind, long number, const int* kinds, char* path, int size) {
    if (tables_remote() || !db_voice_record()) return -1;
    char reference[16];
    wtc_format_recordnumber_left(reference, sizeof reference, number);
    for (const int* k = kinds; *k; ++k)
        if (db_voice_find_for_record(owner_kind, *k, reference, nullptr) > 0)
            return translate_current(path, size);
    return -1;
}

// The voice record of that number when its kind is one of the two given.
int find_by_number(long voice_record, int kind_a, int kind_b, char* path, int size) {
    if (tables_remote() || !db_voice_record() || voice_record <= 0) return -1;
    if (db_voice_setcur(static_cast<int>(voice_record)) <= 0) return -1;
    const int kind = db_voice_record()->dvc_record_kind;
    if (kind != kind_a && kind != kind_b) return -1;
    return translate_current(path, size);
}

char audio_source() {
    const _bann* b = db_bann_record();
    return b ? static_cast<char>(b->dbn_audio_source) : 0;
}

// A base name that may be joined into the PBX folders as it stands.
bool publishable_name(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '.' && c != '-') return false;
    return true;
}

// A private folder beside the destination (same file system, so the rename
// is atomic), removed with what is left in it.
class private_folder {
  public:
    explicit private_folder(const std::string& parent) {
        std::string pattern = parent + ".pbx.XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~private_folder() {
        if (path_.empty()) return;
        if (!file_.empty()) ::unlink(file_.c_str());
        ::rmdir(path_.c_str());
    }
    private_folder(const private_folder&) = delete;
    private_folder& operator=(const private_folder&) = delete;

    bool ok() const { return !path_.empty(); }
    // A new empty file of its own in the folder; its descriptor (or -1).
    // The sound tool tells the format by the extension: ".wav".
    int make_file() {
        std::string pattern = path_ + "/pbx16k.XXXXXX.wav";
        const int fd = ::mkstemps(pattern.data(), 4);
        if (fd >= 0) file_ = pattern;
        return fd;
    }
    const std::string& file() const { return file_; }
    // The size of the new file (-1 when it is gone).
    long size() const {
        struct stat st {};
        return ::stat(file_.c_str(), &st) == 0 ? long(st.st_size) : -1;
    }
    // Renames the file into place; it is no longer the folder's to remove.
    bool publish(const std::string& destination) {
        if (::rename(file_.c_str(), destination.c_str()) != 0) return false;
        file_.clear();
        return true;
    }

  private:
    std::string path_;
    std::string file_;
};

bool copy_into(int fd, const std::string& source) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    return ok;
}

// The five text lines joined (at most 349 characters), trailing blanks
// removed and backquotes replaced.
std::string spoken_text(const _bann& b) {
    const char* lines[] = {b.dbn_text, b.dbn_text + 70, b.dbn_text + 140, b.dbn_text_more,
                           b.dbn_text_more + 70};
    std::string text;
    for (const char* line : lines) text.append(line, strnlen(line, 69));
    if (text.size() > 349) text.resize(349);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

int BannerFindMessageRecordingFile(long record_number, char* path, int size, const char* expected) {
    static constexpr int with_mp3[] = {kKindMp3, 1, 3, 2, 0};
    const bool mp3 = expected && std::strstr(expected, ".mp3");
    return find_by_owner(kOwnerMessageRecording, record_number, mp3 ? with_mp3 : with_mp3 + 1, path,
                         size);
}

int BannerFindInstanceRecordingFile(long stream_number, char* path, int size, const char*) {
    static constexpr int kinds[] = {1, 3, 2, 0};
    return find_by_owner(kOwnerInstanceRecording, stream_number, kinds, path, size);
}

int BannerFindIntercomRecordingFile(long voice_record, char* path, int size, const char*) {
    const _bann* b = db_bann_record();
    if (!b || audio_source() != '2') return -1;
    char want[30];
    string_copy_pad(want, "USER DIRECTORY INTERCOM", sizeof want);
    if (std::strncmp(b->dbn_name + 1, want, 29) != 0) return -1;
    return find_by_number(voice_record, 14, 70, path, size);
}

int BannerFindRecordedVoiceFile(long voice_record, char* path, int size, const char*) {
    if (audio_source() != '1') return -1;
    return find_by_number(voice_record, 70, 70, path, size);
}

int BannerFindFileVoiceFile(long voice_record, char* path, int size, const char*) {
    if (audio_source() != 'F') return -1;
    return find_by_number(voice_record, 12, 12, path, size);
}

const char* BannerVoiceFileExtension() {
    char value[64] = "";
    const voice_format* chosen = &kDefaultFormat;
    if (config_get_key(nullptr, "VOICE_FILE_FORMAT", value, sizeof value) == 0) {
        for (const voice_format& f : kVoiceFormats)
            if (std::strstr(value, f.contains)) {
                chosen = &f;
                break;
            }
    }
    g_format_code = chosen->code;
    return chosen->extension;
}

int BannerVoiceFormatCode() {
    return g_format_code;
}

int BannerVoiceFormatFileName(char* buffer, int size, const char* part1, const char* part2,
                              const char* part3, const char* part4) {
    if (!buffer || size < 1) return 0;
    buffer[0] = 0;
    char home[kPathWidth] = "";
    if (config_get_key(nullptr, "HOME", home, sizeof home) != 0 || !home[0]) {
        log_printf(3, 1, "", "BannerVoiceFormatFileName HOME is not defined in %s", "/tollgar.cfg");
        return 0;
    }
    std::string name = home;
    if (!name.empty() && name.back() == '/') name.pop_back();
    name += "/record/";
    for (const char* part : {part1, part2, part3, part4}) {
        const char* p = part ? part : "";
        while (*p == ' ') ++p;
        name += p;
    }
    name += BannerVoiceFileExtension();
    string_copy_max(buffer, name.c_str(), size);
    return 1;
}

void BannerReplaceBackquotes(char* text) {
    for (char* p = text; p && *p; ++p)
        if (*p == '`') *p = '\'';
}

const char* BannerPbxSoundFolder() {
    static std::string folder;
    folder = platform::root_dir() + kPbxFolder;
    return folder.c_str();
}

int BannerCheckSystemPBXMessage(char* name_out, int size) {
    const _bann* b = db_bann_record();
    if (!b) return 0;
    const std::string message = field_text(b->dbn_name, sizeof b->dbn_name);
    char flag[64];
    if (config_get_key(nullptr, "PUBLISH_PBX_DISABLE", flag, sizeof flag) == 0) {
        log_printf(3, 1, "", "BannerCheckSystemPBXMessage() skipping publish pbx for '%s'",
                   message.c_str());
        return 0;
    }
    struct stat st {};
    if (::stat(platform::rooted(kAgiFlagFolder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    const std::string directory = field_text(b->dbn_directory, sizeof b->dbn_directory);
    const bool evac = directory == kVoiceEvacDirectory;
    if (!evac && directory != kPbxDirectory) return 0;

    std::string base = message;
    for (char& c : base)
        if (c == ' ') c = '_';
    if (!publishable_name(base)) {
        log_printf(3, 1, "", "BannerCheckSystemPBXMessage() refusing file name '%s' dir=%s",
                   base.c_str(), directory.c_str());
        return 0;
    }
    if (name_out && size > 0) string_copy_max(name_out, (base + ".wav").c_str(), size);
    const std::string folder = evac ? platform::rooted(kVoiceEvacFolder) : BannerPbxSoundFolder();
    std::string destination = folder + base;
    if (destination.size() > 199) destination.resize(199);
    const std::string stem = destination;

    private_folder work(folder);
    const int fd = work.ok() ? work.make_file() : -1;
    if (fd < 0) {
        log_printf(3, 1, "", "BannerCheckSystemPBXMessage() errno=%d making a file in %s", errno,
                   folder.c_str());
        return 0;
    }
    char recording[kPathWidth] = "";
    bool made;
    const bool recorded =
        BannerFindMessageRecordingFile(db_bann_getcur(), recording, sizeof recording,
                                       BannerVoiceFileExtension()) >= 0;
    destination += recorded ? ".gsm" : ".wav";
    if (recorded) {
        made = copy_into(fd, platform::rooted(recording));
        ::close(fd);
    } else {
        ::close(fd);
        std::string text = spoken_text(*b);
        char speech[400];
        string_copy_max(speech, text.c_str(), sizeof speech);
        BannerReplaceBackquotes(speech);
        made = BannerCombineTextAndWave(speech, sizeof speech, work.file().c_str()) == 0;
    }
    if (made && work.size() <= 0) {
        log_printf(3, 1, "", "BannerCheckSystemPBXMessage() nothing was made for dir=%s msg=%s",
                   directory.c_str(), message.c_str());
        made = false;
    }
    if (!made || ::chmod(work.file().c_str(), kFileMode) != 0 || !work.publish(destination)) {
        log_printf(3, 1, "", "BannerCheckSystemPBXMessage() errno=%d failed for dir=%s msg=%s %s",
                   errno, directory.c_str(), message.c_str(), destination.c_str());
        return 0;
    }
    ::unlink((stem + (recorded ? ".wav" : ".gsm")).c_str());
    log_printf(3, 1, "", "BannerCheckSystemPBXMessage created dir=%s msg=%s %s", directory.c_str(),
               message.c_str(), destination.c_str());
    return 1;
}
