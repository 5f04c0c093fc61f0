// What serve leaves beside a database file it stopped serving (see
// file_left.h): the log set aside, the note of a damaged file.
//
// The note is two lines: the refusal as the operator reads it, and the file
// it holds ("file DEVICE INODE SIZE MODIFIED_NS"). A file whose identity or
// modification time is another is not the one noted.
#include "server/file_left.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kFileTag = "file";

bool file_there(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The local date and time now, for a name ("20251218-040105") or a text
// ("2025-12-18 04:01:05").
std::string now_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = "";
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// The identity line of the file at the path now; empty when nothing is
// there.
std::string identity_of(const std::string& db) {
    struct stat st {};
    if (stat(db.c_str(), &st) != 0) return "";
    std::ostringstream line;
    line << kFileTag << ' ' << st.st_dev << ' ' << st.st_ino << ' ' << st.st_size << ' '
         << (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return line.str();
}

}  // namespace

std::string database_set_log_aside(const std::string& db, std::string* error) {
    error->clear();
    const std::string log = db + "-wal";
    struct stat st {};
    std::string aside;
    if (lstat(log.c_str(), &st) == 0) {
        if (st.st_size == 0) {
            unlink(log.c_str());
        } else {
            const std::string base = log + ".set-aside-" + now_text("%Y%m%d-%H%M%S");
            aside = base;
            for (int n = 2; file_there(aside) && n < 1000; ++n) aside = base + "-" + std::to_string(n);
            if (rename(log.c_str(), aside.c_str()) != 0) {
                *error = "cannot set the log " + log + " aside as " + aside + ": " +
                         std::strerror(errno);
                return "";
            }
        }
    }
    // The index served the log that went: the next program builds one anew.
    unlink((db + "-shm").c_str());
    return aside;
}

std::string database_damage_note_path(const std::string& db) {
    return db + ".damaged";
}

bool database_note_damage(const std::string& db, const std::string& what, long pid,
                          const std::string& log_aside, std::string* error) {
    const std::string identity = identity_of(db);
    if (identity.empty()) {
        *error = "cannot note the damage of " + db + ": the file is gone";
        return false;
    }
    const std::string note = database_damage_note_path(db);
    std::string text = db + " " + what + ": its serve (pid " + std::to_string(pid) +
                       ") found so on " + now_text("%Y-%m-%d %H:%M:%S") +
                       " and stopped; nothing is written to it until a backup is put in its "
                       "place (the note " +
                       note + " says so";
    if (!log_aside.empty()) text += "; the log serve left was set aside as " + log_aside;
    text += ")";
    std::ofstream out(note, std::ios::trunc);
    out << text << '\n' << identity << '\n';
    out.flush();
    if (!out) {
        *error = "cannot write the note " + note + ": " + std::strerror(errno);
        out.close();
        unlink(note.c_str());
        return false;
    }
    return true;
}

std::string database_noted_damage(const std::string& db, bool remove_stale) {
    const std::string note = database_damage_note_path(db);
    std::ifstream in(note);
    if (!in) return "";
    std::string refusal, identity;
    std::getline(in, refusal);
    std::getline(in, identity);
    if (!refusal.empty() && identity.rfind(kFileTag, 0) == 0 && identity == identity_of(db))
        return refusal;
    in.close();
    if (remove_stale) unlink(note.c_str());
    return "";
}
