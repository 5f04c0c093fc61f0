// Speech and sound conversion of the server (see system.h): a text spoken
// into a wave file by espeak-ng, a sound file converted or sound files
// joined by SoX.
//
// Both programs start from an argument vector (the text is one argument,
// after "--", so nothing in it is taken for an option) and are waited for
// with a limit; on the banner thread the wait also takes the stop request.
// The program writes a new file of its own beside the target (same folder,
// so the rename is atomic), and only a program that succeeded and wrote a
// file that is not empty has that file renamed over the target: a failure
// never leaves a half-written or empty file where a good one was. What the
// program said on its error output is logged with the failure.
//
// The speech markup of the server's texts (prosody and voice tags) is for
// speech engines that read SSML; espeak-ng is given plain words in UTF-8
// (the texts are Windows-1252), its voice by the language and gender and its
// rate in words a minute.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/code_page.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

constexpr const char* kEspeak = "/usr/bin/espeak-ng";
constexpr const char* kSox = "/usr/bin/sox";
// A spoken text of the server is at most 6000 characters; espeak-ng makes
// that in a few seconds, SoX converts a long recording in well under one.
constexpr int kSpeechLimitMs = 60000;
constexpr int kConvertLimitMs = 60000;
constexpr int kJoinLimitMs = 60000;
constexpr int kTextLimit = 6000;
constexpr int kFileMode = 0644;

// espeak-ng's voices of the server's languages; any other language speaks English.
struct voice_row {
    const char* language;
    const char* voice;
};
constexpr voice_row kVoices[] = {{"english", "en"}, {"spanish", "es"}, {"french", "fr"}};

// espeak-ng takes 80 to 450 words a minute; 175 is its own default.
int words_a_minute(int rate) {
    if (rate <= 0) return 175;
    return rate < 80 ? 80 : rate > 450 ? 450 : rate;
}

std::string voice_of(const char* language, int gender) {
    std::string voice = "en";
    for (const voice_row& r : kVoices)
        if (language && std::strcmp(language, r.language) == 0) voice = r.voice;
    if (gender == 'F' || gender == 'f') voice += "+f3";
    return voice;
}

// The text without the prosody and voice tags of the speech markup.
std::string plain_words(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            size_t name = i + 1;
            if (name < text.size() && text[name] == '/') ++name;
            const std::string_view rest = text.substr(name);
            bool tag = false;
            for (std::string_view word : {"prosody", "voice"})
                if (rest.size() >= word.size() &&
                    strncasecmp(rest.data(), word.data(), word.size()) == 0)
                    tag = true;
            const size_t close = text.find('>', i);
            if (tag && close != std::string_view::npos) {
                out += ' ';
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

bool has_words(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

// A new file beside the target (and one for the program's error output),
// removed unless it was published.
class work_file {
  public:
    explicit work_file(const std::string& target) : target_(target) {
        const size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        const size_t dot = base.rfind('.');
        // The program tells the format by the extension: the new file keeps it.
        const std::string extension =
            dot == std::string::npos || dot == 0 ? ".wav" : base.substr(dot);
        std::string pattern = folder + "/." + base + ".XXXXXX" + extension;
        const int fd = ::mkstemps(pattern.data(), int(extension.size()));
        if (fd >= 0) {
            path_ = pattern;
            ::fchmod(fd, kFileMode);
            ::close(fd);
        }
        std::string errors = folder + "/." + base + ".errors.XXXXXX";
        const int efd = ::mkstemp(errors.data());
        if (efd >= 0) {
            errors_ = errors;
            ::close(efd);
        }
    }
    ~work_file() {
        if (!path_.empty()) ::unlink(path_.c_str());
        if (!errors_.empty()) ::unlink(errors_.c_str());
    }
    work_file(const work_file&) = delete;
    work_file& operator=(const work_file&) = delete;

    bool ok() const { return !path_.empty() && !errors_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& errors() const { return errors_; }

    long size() const {
        struct stat st {};
        return ::stat(path_.c_str(), &st) == 0 ? long(st.st_size) : -1;
    }
    // The first line the program wrote to its error output.
    std::string first_error_line() const {
        char line[200] = "";
        if (FILE* f = std::fopen(errors_.c_str(), "r")) {
            if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
            std::fclose(f);
        }
        line[std::strcspn(line, "\r\n")] = '\0';
        return line;
    }
    bool publish() {
        if (::rename(path_.c_str(), target_.c_str()) != 0) return false;
        path_.clear();
        return true;
    }

  private:
    std::string target_, path_, errors_;
};

// Runs the program into the work file and publishes it; 0 or an error number.
int run_into(const char* caller, std::vector<std::string> argv, work_file& work,
             const std::string& target, int limit_ms) {
    std::vector<const char*> args;
    for (const std::string& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    platform::SpawnOptions o;
    o.stdout_path = "/dev/null";
    o.stderr_path = work.errors();
    const int status = run_program_wait_options(args.data(), o, limit_ms);
    int error = 0;
    std::string why;
    if (status < 0) {
        error = ENOENT;
        why = "cannot start " + argv[0];
    } else if (status == 128 + SIGKILL) {
        error = ETIMEDOUT;
        why = argv[0] + " ran past " + std::to_string(limit_ms / 1000) + " seconds";
    } else if (status != 0) {
        error = EIO;
        why = argv[0] + " failed (" + std::to_string(status) + "): " + work.first_error_line();
    } else if (work.size() <= 0) {
        error = EIO;
        why = argv[0] + " wrote nothing";
    } else if (!work.publish()) {
        error = errno ? errno : EIO;
        why = std::string("cannot rename over the file: ") + std::strerror(error);
    }
    if (error) log_printf(3, 1, "", "%s() %s for %s", caller, why.c_str(), target.c_str());
    return error;
}

// 0 when the work files could be made, else ENOENT (logged): the folder is missing.
int prepare(const char* caller, const std::string& target, work_file& work) {
    if (work.ok()) return 0;
    log_printf(3, 1, "", "%s() cannot make a file beside %s (errno=%d)", caller, target.c_str(),
               errno);
    return ENOENT;
}

}  // namespace

int SystemTextToSpeech(int, const char* text, const char* wave_file, const char*, int gender,
                       const char* language, int rate, int, int) {
    if (!text || !wave_file || !*wave_file) return EINVAL;
    // The text is the record's Windows-1252; espeak-ng reads its argument as
    // UTF-8 and would drop or garble the euro sign, curly quotes, dashes and
    // "oe" of the code page (it takes a byte that is no UTF-8 for Latin-1).
    std::string words =
        cp1252_to_utf8(plain_words(std::string_view(text, strnlen(text, kTextLimit))));
    if (!has_words(words)) {
        log_printf(3, 1, "", "SystemTextToSpeech() nothing to say for %s", wave_file);
        return EINVAL;
    }
    const std::string target = platform::rooted(wave_file);
    work_file work(target);
    if (const int error = prepare("SystemTextToSpeech", target, work)) return error;
    return run_into("SystemTextToSpeech",
                    {kEspeak, "-w", work.path(), "-v", voice_of(language, gender), "-s",
                     std::to_string(words_a_minute(rate)), "--", words},
                    work, target, kSpeechLimitMs);
}

int SystemConvertAudioFile(const char* source, const char* target_file, int) {
    if (!source || !*source || !target_file || !*target_file) return EINVAL;
    const std::string from = platform::rooted(source);
    const std::string target = platform::rooted(target_file);
    if (::access(from.c_str(), R_OK) != 0) {
        log_printf(3, 1, "", "SystemConvertAudioFile() no sound file %s", from.c_str());
        return ENOENT;
    }
    work_file work(target);
    if (const int error = prepare("SystemConvertAudioFile", target, work)) return error;
    std::vector<std::string> argv{kSox, from, "-c", "1", "-r", "8000"};
    const std::string& made = work.path();
    if (made.size() >= 4 && made.compare(made.size() - 4, 4, ".wav") == 0)
        for (const char* a : {"-b", "16", "-e", "signed-integer"}) argv.emplace_back(a);
    argv.push_back(work.path());
    return run_into("SystemConvertAudioFile", argv, work, target, kConvertLimitMs);
}

int SystemJoinSoundFiles(const char* const sources[], int count, const char* target_file) {
    if (!sources || count < 1 || !target_file || !*target_file) return EINVAL;
    const std::string target = platform::rooted(target_file);
    work_file work(target);
    if (const int error = prepare("SystemJoinSoundFiles", target, work)) return error;
    std::vector<std::string> argv{kSox};
    for (int i = 0; i < count; ++i) argv.push_back(platform::rooted(sources[i] ? sources[i] : ""));
    argv.push_back(work.path());
    return run_into("SystemJoinSoundFiles", argv, work, target, kJoinLimitMs);
}
