// Notes and QRV tracking (see notes_tracking.h).
//
// A note's file is made before its voice record: the name is taken with an
// exclusive create (a taken name gets "-0.txt", "-1.txt" ... on the file
// name's own end, at most 1,000 tries), the text written, then the record
// added; when the add fails the file goes again, so neither is left alone.
//
// The tracking file stays open between start and stop; the recipient walk
// appends its lines while it is. Answers and cancellations open it again by
// the path of its voice record, which must lie under the record folder.
#include "messages/notes_tracking.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "database/link/tio.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/responses.h"
#include "platform/paths.h"

namespace {

constexpr int kLaunchNote = 15;
constexpr int kCommentNote = 18;
constexpr int kTrackingOwner = 60;
constexpr int kNoteRecordKind = 4;
constexpr int kTrackingMessageType = 4;  // stored as record kind 2
constexpr int kPathWidth = 200;
constexpr int kLineSize = 501;
constexpr int kMaxSuffixTries = 1000;
constexpr int kFileMode = 0644;
constexpr const char* kRecordFolder = "/home/tollgar/record/";

struct note_kind {
    int owner_kind;
    const char* word;
};
constexpr std::array<note_kind, 4> kNoteKinds{{
    {15, "launch"},
    {16, "send"},
    {17, "reply"},
    {18, "comment"},
}};

char g_note_pin[11] = "          ";
FILE* g_tracking = nullptr;
char g_tracking_path[kPathWidth] = "";
FILE* g_reading = nullptr;

bool tables_remote() {
    return tio_link_remote() != 0 || talvik_second_remote_mode != 0;
}

const char* skip_blanks(const char* text) {
    while (*text == ' ') ++text;
    return text;
}

std::string number_left(long number) {
    char text[16];
    wtc_format_recordnumber_left(text, sizeof text, number);
    return text;
}

// The local path of the current voice record's file ("" when it has none).
std::string voice_file_path() {
    const _voice* v = db_voice_record();
    char path[kPathWidth] = "";
    if (!v ||
        VoiceTranslateFileName(path, sizeof path, v->dvc_directory, sizeof v->dvc_directory) != 0)
        return "";
    return path;
}

// The current voice record's file opened for rewriting, when its path lies
// under the record folder of the home directory.
FILE* open_for_rewrite(const char* caller) {
    const std::string path = voice_file_path();
    if (path.empty()) return nullptr;
    char home[kPathWidth] = "";
    config_get_home(home, sizeof home);
    namespace fs = std::filesystem;
    const std::string file = fs::path(platform::rooted(path)).lexically_normal().string();
    const std::string folder =
        fs::path(platform::rooted(std::string(home) + "/record/")).lexically_normal().string();
    if (!home[0] || file.compare(0, folder.size(), folder) != 0 || file.size() == folder.size()) {
        log_printf(3, 1, "", "%s refusing %s outside the record folder", caller, path.c_str());
        errno = EACCES;
        return nullptr;
    }
    return std::fopen(file.c_str(), "r+");
}

// A line's fields split at commas (the last keeps the line end).
int comma_count(const char* line) {
    int n = 0;
    for (const char* p = line; *p; ++p) n += *p == ',';
    return n;
}

// The text of field `index` (from 0), up to its comma or the line end.
std::string field_of(const char* line, int index) {
    const char* p = line;
    for (int i = 0; i < index && p; ++i) {
        p = std::strchr(p, ',');
        if (p) ++p;
    }
    if (!p) return "";
    size_t n = std::strcspn(p, ",\r\n");
    return std::string(p, n);
}

std::string note_path(int owner_kind, const char* date) {
    for (const note_kind& k : kNoteKinds)
        if (k.owner_kind == owner_kind) {
            char path[kPathWidth];
            std::snprintf(path, sizeof path, "%snote%s.%s.%d.%s.txt", kRecordFolder,
                          TimeShareGetDotName(), k.word, static_cast<int>(::getpid()),
                          skip_blanks(date));
            return path;
        }
    return "";
}

// Creates the note's file under a name of its own: the path as given, else
// with "-N" before ".txt". The descriptor, the name taken in path.
int create_note_file(std::string& path) {
    const std::string stem = path.substr(0, path.size() - 4);  // without ".txt"
    std::string candidate = path;
    for (int i = -1; i < kMaxSuffixTries; ++i) {
        if (i >= 0) candidate = stem + "-" + std::to_string(i) + ".txt";
        const int fd = ::open(platform::rooted(candidate).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

bool write_all(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t w = ::write(fd, text, length);
        if (w <= 0) return false;
        text += w;
        length -= static_cast<size_t>(w);
    }
    return true;
}

// An existing launch note of the message becomes a comment note.
void launch_note_to_comment(const std::string& number) {
    if (db_voice_find_for_record(kLaunchNote, kNoteRecordKind, number.c_str(), nullptr) <= 0)
        return;
    db_voice_record()->dvc_owner_kind = kCommentNote;
    db_voice_write();
}

int read_note(int owner_kind, const std::string& number, char* text, int size) {
    if (owner_kind == kLaunchNote &&
        db_voice_find_for_record(kLaunchNote, kNoteRecordKind, number.c_str(), nullptr) <= 0)
        return 0;
    const std::string path = voice_file_path();
    if (path.empty()) return 0;
    const long file_size = SystemFileSize(path.c_str(), nullptr);
    if (file_size < 0) return static_cast<int>(file_size);
    FILE* in = std::fopen(platform::rooted(path).c_str(), "r");
    if (!in) return -1;
    const size_t n = std::fread(text, 1, static_cast<size_t>(size - 1), in);
    std::fclose(in);
    SystemTerminateBuffer(text, size, static_cast<int>(n));
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first != '\r' && first != '\n' && (first < ' ' || first > '~')) text[0] = 0;
    return static_cast<int>(file_size);
}

int write_note(int owner_kind, long record_number, const std::string& number, const char* text) {
    if (owner_kind == kLaunchNote) launch_note_to_comment(number);
    char date[kDtsecSize];
    datetime_now_dtsec(date);
    std::string path = note_path(owner_kind, date);
    if (path.empty()) return 0;
    const int fd = create_note_file(path);
    if (fd < 0) {
        log_printf(3, 1, "", "BannerCheckNotes error %d writing %s", errno, path.c_str());
        return 0;
    }
    const bool written = write_all(fd, text, std::strlen(text));
    ::close(fd);
    SystemSetFileMode(path.c_str(), kFileMode);
    _voice* v = db_voice_record();
    std::memset(v, 0, sizeof *v);
    tables::put_raw(v->res_id, db_system_code);
    v->dvc_owner_kind = static_cast<std::uint8_t>(owner_kind);
    v->dvc_state = 1;
    v->dvc_record_kind = kNoteRecordKind;
    v->dvc_references = 1;
    if (const _bann* b = db_bann_record()) std::memcpy(v->dvc_file_name, b->dbn_name, 31);
    tables::put(v->dvc_owner_pin, "");
    tables::put(v->dvc_id, date);
    tables::put_recno(v->dvc_related, record_number);
    std::memcpy(v->reserved_97, g_note_pin, sizeof v->reserved_97);  // author PIN
    tables::put(v->dvc_directory, path.c_str());
    if (!written || db_voice_add() <= 0) {
        log_printf(3, 1, "", "BannerCheckNotes error %d writing %s", errno, path.c_str());
        ::unlink(platform::rooted(path).c_str());
        return 0;
    }
    return 1;
}

// Only blanks, CR and LF within the size.
bool empty_note(const char* text, int size) {
    for (int i = 0; i < size && text[i]; ++i)
        if (text[i] != ' ' && text[i] != '\r' && text[i] != '\n') return false;
    return true;
}

struct delivery_row {
    int program;
    int code;  // delivery code
    int flag;  // the 0/1 field
};
// The banner program and the voice program tell a failed ('F') or, for the
// banner, a 'G' answer apart; the table holds their other answers.
constexpr std::array<delivery_row, 4> kDelivery{{
    {16, 1, 0},
    {8192, 6, 0},
    {256, 2, 1},
    {1024, 3, 1},
}};

void delivery_for(int code, int& delivery, int& flag) {
    delivery = 0;
    flag = 0;
    for (const delivery_row& r : kDelivery)
        if (r.program == program_type) {
            delivery = r.code;
            flag = r.flag;
        }
    if (program_type == 256 && code == 'F') delivery = 4;
    if (program_type == 1024 && code == 'F') delivery = 4;
    if (program_type == 1024 && code == 'G') {
        delivery = 5;
        flag = 0;
    }
}

// Codes that record no answer time: the pending and failure codes.
bool untimed_code(int code) {
    return (code >= '2' && code <= '9') || code == 'A' || code == 'B' || code == 'E';
}

}  // namespace

int BannerCheckNotes(int mode, long record_number, int owner_kind, char* text, int size) {
    if (!db_voice_record() || tables_remote()) return 0;
    const std::string number = number_left(record_number);
    switch (mode) {
        case 1:
            if (!text || size < 1) return 0;
            text[0] = 0;
            return read_note(owner_kind, number, text, size);
        case 0:
            if (text && size > 0) {
                string_trim_blanks(text);
                if (!empty_note(text, size))
                    return write_note(owner_kind, record_number, number, text);
            }
            [[fallthrough]];
        case 2:
            if (owner_kind == kLaunchNote) launch_note_to_comment(number);
            return 0;
        default:
            return 0;
    }
}

void BannerSetNotePin(const char* pin) {
    string_copy_pad(g_note_pin, pin ? pin : "", sizeof g_note_pin);
}

void BannerQRVStartTracking(int existing) {
    _bann* b = db_bann_record();
    if (!b) return;
    const long record = db_bann_getcur();
    std::snprintf(g_tracking_path, sizeof g_tracking_path, "%sqrv%s.%ld.%s", kRecordFolder,
                  TimeShareGetDotName(), record,
                  skip_blanks(field_text(b->dbn_launch_dtsec, 12).c_str()));
    if (!existing) {
        char launch[kDtsecSize];
        string_copy_max(launch, b->dbn_launch_dtsec, sizeof launch);
        char name[31], pin[11], launcher[11];
        string_copy_max(name, b->dbn_name, sizeof name);
        string_copy_max(pin, b->dbn_pin, sizeof pin);
        string_copy_max(launcher, b->dbn_launched_by, sizeof launcher);
        if (voice_add_recording(g_tracking_path, nullptr, number_left(record).c_str(), launch,
                                kTrackingOwner, kTrackingMessageType, name, pin, launcher, "") > 0)
            b->dbn_tracking_record = db_voice_getcur();
    }
    if (g_tracking) std::fclose(g_tracking);
    g_tracking = std::fopen(platform::rooted(g_tracking_path).c_str(), "a+");
    if (g_tracking)
        SystemSetFileMode(g_tracking_path, kFileMode);
    else
        log_printf(3, 1, "", "BannerQRVStartTracking() errno=%d opening %s", errno,
                   g_tracking_path);
}

int BannerQRVWriteTrackingLine(int mode_digit, int status) {
    const _bann* b = db_bann_record();
    if (!g_tracking || !b || b->dbn_tracking_record <= 0) return 0;
    char launch[12], record[12], acting[11], recipient[12];
    string_copy_max(launch, b->dbn_launch_dtsec, sizeof launch);
    std::snprintf(record, sizeof record, "%-11ld", static_cast<long>(db_bann_getcur()));
    string_copy_pad(acting, b->dbn_forward_pin, sizeof acting);
    string_copy_max(recipient, b->dbn_pin, sizeof b->dbn_pin);
    char line[kLineSize];
    const int length =
        std::snprintf(line, sizeof line, "%d,%c,%d,%d,%s,%s,%s,%s,%s\n", mode_digit, status, 0, 0,
                      "           ", launch, record, acting, recipient);
    // The line goes to the file in one write past the stream's buffer: a
    // write the disk refuses part way is cut off again, so the file never
    // holds half a line, which a reader would take for a recipient with
    // fields cut short, nor a rest the stream would write later.
    const int fd = fileno(g_tracking);
    const off_t before = ::lseek(fd, 0, SEEK_END);
    ssize_t done = 0;
    while (before >= 0 && done < length) {
        const ssize_t n = ::write(fd, line + done, size_t(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    if (done == length) return 1;
    const int error = errno;
    if (before >= 0 && done > 0 && ::ftruncate(fd, before) != 0)
        log_printf(3, 1, "", "BannerQRVWriteTrackingLine() errno=%d cutting %s back", errno,
                   g_tracking_path);
    log_printf(3, 1, "", "BannerQRVWriteTrackingLine() errno=%d writing PIN=%s to %s", error,
               recipient, g_tracking_path);
    return 0;
}

void BannerQRVStopTracking() {
    if (g_tracking) std::fclose(g_tracking);
    g_tracking = nullptr;
    g_tracking_path[0] = 0;
}

void BannerQRVUpdateTracking(int code) {
    if (code == 0) code = '1';
    const _bann* b = db_bann_record();
    if (!b || b->dbn_tracking_record <= 0 || db_voice_setcur(b->dbn_tracking_record) <= 0) return;
    const std::string pin = field_text(b->dbn_pin, sizeof b->dbn_pin);
    const std::string directory = field_text(b->dbn_directory, sizeof b->dbn_directory);
    const std::string name = field_text(b->dbn_name, sizeof b->dbn_name);
    FILE* f = open_for_rewrite("BannerQRVUpdateTracking()");
    if (!f) {
        log_printf(3, 1, "", "BannerQRVUpdateTracking() error %d updating %s", errno, pin.c_str());
        return;
    }
    char line[kLineSize];
    long start = std::ftell(f);
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        const char* last = std::strrchr(line, ',');
        if (last) {
            std::string tail = last + 1;
            while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back())))
                tail.pop_back();
            if (tail == pin) {
                found = true;
                break;
            }
        }
        start = std::ftell(f);
    }
    if (!found || line[2] == 'P' || line[2] == 'F') {
        log_printf(3, 1, "",
                   "BannerQRVUpdateTracking() FILE='%s' PIN=%s not found for DIR='%s' MSG='%s'",
                   voice_file_path().c_str(), pin.c_str(), directory.c_str(), name.c_str());
        std::fclose(f);
        return;
    }
    int delivery, flag;
    delivery_for(code, delivery, flag);
    char time[kDtsecSize];
    if (untimed_code(code)) {
        std::strcpy(time, "           ");
        delivery = flag = 0;
    } else {
        datetime_now_dtsec(time);
    }
    char text[40] = "";
    switch (comma_count(line)) {
        case 4:
            std::snprintf(text, sizeof text, "%c,%d,%s", code, delivery, time);
            break;
        case 5:
        case 6:
        case 8:
            std::snprintf(text, sizeof text, "%c,%d,%d,%s", code, delivery, flag, time);
            break;
        default:
            break;  // a line of another form is left as it is
    }
    if (!text[0]) {
        std::fclose(f);
        return;
    }
    if (std::fseek(f, start + 2, SEEK_SET) != 0) {
        log_printf(3, 1, "", "BannerQRVUpdateTracking() seek error %d for PIN=%s DIR='%s' MSG='%s'",
                   errno, pin.c_str(), directory.c_str(), name.c_str());
    } else {
        std::fputs(text, f);
        log_printf(3, 1, "", "BannerQRVUpdateTracking() for PIN=%s DIR='%s' MSG='%s'", pin.c_str(),
                   directory.c_str(), name.c_str());
    }
    std::fclose(f);
}

int BannerQRVCancelMessage(long record_number, const char* text) {
    if (record_number <= 0 || db_bann_setcur(static_cast<int>(record_number)) <= 0) return 0;
    const _bann* b = db_bann_record();
    if (b->dbn_tracking_record <= 0 || db_voice_setcur(b->dbn_tracking_record) <= 0) return 0;
    FILE* f = open_for_rewrite("BannerQRVCancelMessage()");
    if (!f) {
        log_printf(3, 1, "", "BannerQRVCancelMessage() error %d", errno);
        return 0;
    }
    char line[kLineSize];
    while (std::fgets(line, sizeof line, f) && comma_count(line) == 8) {
        if (line[2] == '6') continue;
        const std::string launch = field_of(line, 5).substr(0, 11);
        const long number = std::atol(field_of(line, 6).c_str());
        if (number <= 0 || db_bann_setcur(static_cast<int>(number)) <= 0) continue;
        const _bann* m = db_bann_record();
        if (std::strncmp(m->dbn_launch_dtsec, launch.c_str(), 11) != 0) continue;
        BannerRespondToMessage(3, 0, 0, m->dbn_stream, 0, text, 0);
    }
    std::fclose(f);
    return 1;
}

int BannerQRVNextUnanswered(int mode, char* pin) {
    if (mode == 16) {
        if (g_reading) std::fclose(g_reading);
        const std::string path = voice_file_path();
        g_reading = path.empty() ? nullptr : std::fopen(platform::rooted(path).c_str(), "r");
        return g_reading ? 1 : 0;
    }
    if (mode == 18) {
        if (g_reading) std::fclose(g_reading);
        g_reading = nullptr;
        return 0;
    }
    if (!g_reading) return 0;
    char line[kLineSize];
    while (std::fgets(line, sizeof line, g_reading)) {
        const std::string recipient = field_of(line, 8);
        if (pin) string_copy_max(pin, skip_blanks(recipient.c_str()), 11);
        const std::string answered = field_of(line, 4).substr(0, 11);
        if (!string_has_text(answered.c_str(), 12)) return 1;
    }
    return 0;
}
