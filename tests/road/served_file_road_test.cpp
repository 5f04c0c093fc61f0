// The database file of a running serve, from the operator's commands, with
// a desk (node DESK1: its engine here, a recording desktop in place of its
// windows) connected through the whole of each case.
//
// One serve per database file, whatever names it: a second serve given the
// file by another path (a symlink, a hard link), after its lock file was
// deleted, or on the same path and the same or another port, is refused at
// once, naming the serve that holds the file; a serve that meets the
// previous release's flock on the lock file is refused too, and so is a
// second engine. The holder's desk stays connected (in `nodes`), cannot be
// removed from under its client, the file's bytes stay as they were, and
// the desk still gets its alerts. A command given a hard link of the
// served file is refused and leaves no log beside it.
//
// A file that stops being the served database while serve runs (an earlier
// copy of it put in place, 200 bytes written over the work queue's pages,
// the file cut to half its length) ends serve at once with its own line:
// the desk shows the lost-server notice, and `queue` names the damage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/road/node_road_fixture.h"
#include "tests/road/road_fixture.h"
#include "tests/server/root_page.h"
#include "tests/support/eventually.h"

namespace {

using servertest::root_page;
using servertest::run_tool;
using Strings = std::vector<std::string>;

// "At once" as the operator sees it: a second here, three in a sanitizer
// build, which runs several times slower. A refused command's own start is
// not part of it: see ServedFile::plain_look_ms.
constexpr std::chrono::milliseconds kAtOnce = testsupport::kWaitLimit / 60;

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the database holds, read through SQLite (its log included): every
// table's rows but the serve token's, which serve's guard rewrites after
// each change of the file. What another program wrote shows here; the
// running serve's own copies of its log into the file and its tokens do not.
std::string contents(const std::string& db) {
    sqlite3* h = nullptr;
    std::string out;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return "cannot open " + db;
    }
    std::vector<std::string> tables;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(h,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                           "name != 'tg_serve_token' ORDER BY name",
                           -1, &q, nullptr) == SQLITE_OK)
        while (sqlite3_step(q) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    for (const std::string& table : tables) {
        out += "[" + table + "]\n";
        if (sqlite3_prepare_v2(h, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &q,
                               nullptr) != SQLITE_OK) {
            out += std::string("unreadable: ") + sqlite3_errmsg(h) + "\n";
            continue;
        }
        while (sqlite3_step(q) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(q); ++c) {
                const void* bytes = sqlite3_column_blob(q, c);
                out.append(static_cast<const char*>(bytes ? bytes : ""),
                           size_t(sqlite3_column_bytes(q, c)));
                out += '\x1f';
            }
            out += '\n';
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(h);
    return out;
}

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class ServedFile : public roadtest::NodeRoad {
  protected:
    void SetUp() override {
        NodeRoad::SetUp();
        // The node shows the server's lost-connection notice when it loses
        // the server (the sync gives it), and tries again a second later.
        enginetest::write_config("LOST_CONNECTION_NOTIFY 1\nTGBANNER_ERROR_DELAY_RECONNECT 1\n");
        roadtest::record_desktop();
        tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
        // Three alerts wait for a desk that is not connected.
        tool({"node", "add", "--db", db_, "DESK2"});
        tool({"device", "add", "--db", db_, "--node", "DESK2", "--kind", "VIRTL SIGN"});
        for (const char* text : {"Evacuate hall \xc3\xa9" "tage 2", "Shelter in place",
                                 "Lockdown: stay in the rooms"})
            tool({"alert", "--db", db_, "--node", "DESK2", "--text", text});
    }
    // Whether the desk shows the text on its virtual sign (a display whose
    // lines hold it).
    static bool desk_shows(const std::string& text) {
        for (size_t i = 0; i < roadtest::shown_count(); ++i)
            for (const std::string& line : roadtest::shown(i).lines)
                if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string nodes() { return run_tool({"nodes", "--db", db_}).out; }
    // How long a plain look at the served file (`tgserver nodes`, which
    // starts, opens the file and reads it as a refused serve does before it
    // refuses) takes on this machine now: a refusal is "at once" when it
    // takes no longer than that and kAtOnce, so a machine too busy to start
    // a program in kAtOnce does not read as a refusal that waited.
    int64_t plain_look_ms() {
        const int64_t began = now_ms();
        run_tool({"nodes", "--db", db_});
        return now_ms() - began;
    }
    // The server's view of the desk: connected, and not to be removed.
    void expect_desk_kept(const std::string& nodes_before) {
        EXPECT_EQ(nodes(), nodes_before);
        const auto remove = run_tool({"node", "remove", "--db", db_, "DESK1"});
        EXPECT_EQ(remove.status, 1);
        EXPECT_NE(remove.err.find("node remove: node DESK1 is connected"), std::string::npos)
            << remove.err;
    }
};

// Each other name of the served file, and each second serve on its own
// name, is refused at once naming the serve that holds the file; nothing of
// the file or of the holder's desk changes.
TEST_F(ServedFile, EveryOtherNameOfTheServedFileIsRefusedAndTheDeskStaysConnected) {
    ASSERT_NO_FATAL_FAILURE(serve_and_sync());
    ASSERT_TRUE(testsupport::eventually([&] { return nodes().find("127.0.0.1") != std::string::npos; }));
    // The desk's sync done: the records it was given are confirmed and gone
    // (the three alerts for DESK2 stay queued).
    ASSERT_TRUE(testsupport::eventually([&] { return queue().find("DESK1") == std::string::npos; }))
        << queue();
    const std::string nodes_before = nodes();
    const std::string holder = "by tgserver pid " + std::to_string(server_.pid()) +
                               " listening on 127.0.0.1:" + std::to_string(server_.port());
    const std::string whole = std::filesystem::path(db_).lexically_normal().string();
    std::filesystem::create_directories(root.file("other"));
    struct Alias {
        const char* what;
        std::function<std::string()> name;  // makes the name, gives it
        std::string port;
        std::string named;  // how the refusal names the holder
    };
    const std::vector<Alias> aliases = {
        {"the same name, another port", [&] { return db_; }, "0", holder + ";"},
        {"the same name and port", [&] { return db_; }, std::to_string(server_.port()),
         holder + ";"},
        {"a symlink",
         [&] {
             const std::string link = root.file("other/link.db");
             std::filesystem::create_symlink(db_, link);
             return link;
         },
         "0", holder + " (as " + whole + ");"},
        {"a hard link",
         [&] {
             const std::string link = root.file("other/hard.db");
             std::filesystem::create_hard_link(db_, link);
             return link;
         },
         "0", holder + " (as " + whole + ");"},
        {"the lock file deleted (a stale-lock clean-up)",
         [&] {
             std::filesystem::remove(db_ + ".serve.lock");
             return db_;
         },
         "0", "by tgserver pid " + std::to_string(server_.pid()) + ";"},
    };
    for (const Alias& alias : aliases) {
        SCOPED_TRACE(alias.what);
        const std::string name = alias.name();
        const std::string held = contents(db_);
        const int64_t look = plain_look_ms();
        const int64_t began = now_ms();
        const auto second = run_tool({"serve", "--db", name, "--port", alias.port});
        const int64_t took = now_ms() - began;
        EXPECT_EQ(second.status, 1);
        EXPECT_NE(second.err.find("serve: " + name + " is served already " + alias.named),
                  std::string::npos)
            << second.err;
        EXPECT_NE(second.err.find("one serve per database"), std::string::npos) << second.err;
        EXPECT_LT(took, look + kAtOnce.count()) << "a plain look took " << look << " ms\n"
                                                 << second.err;
        EXPECT_EQ(second.out, "");  // it never listened (no port printed)
        EXPECT_TRUE(contents(db_) == held);
        // No second log beside another name either.
        if (name != db_) {
            EXPECT_FALSE(std::filesystem::exists(name + "-wal"));
        }
        expect_desk_kept(nodes_before);
    }
    // The serve's engine holds the file in the same way: a second engine,
    // under the file's own name or a symlink, is refused at once.
    for (const std::string& name : {db_, root.file("other/link.db")}) {
        SCOPED_TRACE(name);
        const std::string held = contents(db_);
        const auto engine = run_tool({"engine", "--db", name});
        EXPECT_EQ(engine.status, 1);
        EXPECT_NE(engine.err.find("engine: an engine already runs on " + name), std::string::npos)
            << engine.err;
        EXPECT_TRUE(contents(db_) == held);
    }
    // A command given the hard link would write a second log beside it,
    // which serve never reads: refused, and nothing is made beside it.
    const std::string hard = root.file("other/hard.db");
    const auto queued = run_tool({"alert", "--db", hard, "--node", "DESK1", "--text", "Lost?"});
    EXPECT_EQ(queued.status, 2);
    EXPECT_NE(queued.err.find(hard + " is another name (a hard link) of the database served as " +
                              whole),
              std::string::npos)
        << queued.err;
    EXPECT_FALSE(std::filesystem::exists(hard + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(hard + "-shm"));
    // The holder still serves its desk.
    tool({"alert", "--db", db_, "--node", "DESK1", "--text", "Still covered"});
    EXPECT_TRUE(testsupport::eventually([] { return desk_shows("Still covered"); }))
        << server_.log();
    EXPECT_FALSE(desk_shows("Lost?"));
}

// The file names its holder in its own bytes, where the row is only once
// the log has been copied in: while a reader of an older state holds that
// copy back, a command given a hard link is still refused (the serve holds
// the file, and keeps no log beside that name), nothing is made beside the
// link, and the alert the desk was sent through the served name still
// reaches it.
TEST_F(ServedFile, AHardLinkIsRefusedWhileTheHoldersRowIsNotInTheFileYet) {
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_NO_FATAL_FAILURE(serve_and_sync());
    const std::string hard = root.file("hard.db");
    std::filesystem::create_hard_link(db_, hard);
    for (const Strings& command :
         {Strings{"alert", "--db", hard, "--node", "DESK1", "--text", "Lost?"},
          Strings{"queue", "--db", hard}}) {
        SCOPED_TRACE(command[0]);
        const auto r = run_tool(command);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(hard + " is another name (a hard link) of the database served"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(hard + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(hard + "-shm"));
    }
    const auto second = run_tool({"serve", "--db", hard, "--port", "0"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("serve: " + hard + " is served already"), std::string::npos)
        << second.err;
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    tool({"alert", "--db", db_, "--node", "DESK1", "--text", "Still covered"});
    EXPECT_TRUE(testsupport::eventually([] { return desk_shows("Still covered"); }))
        << server_.log();
    EXPECT_FALSE(desk_shows("Lost?"));
}

// The previous release's serve holds only the lock file, with flock (an
// upgrade while it runs): a serve of this release on the same path is
// refused at once naming it, leaves its rows of who is connected alone and
// never removes the lock file it holds.
TEST_F(ServedFile, AServeOfThePreviousReleaseIsSeenByItsFlock) {
    const std::string lock_file = db_ + ".serve.lock";
    const int held = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string note = "pid " + std::to_string(getpid()) + " listening on 127.0.0.1:6520";
    ASSERT_EQ(write(held, note.data(), note.size()), ssize_t(note.size()));
    // Its desk's row, as that serve writes it (its own pid: it runs).
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &h), SQLITE_OK);
        const std::string row =
            "INSERT INTO tg_sessions(session, server_pid, node, ip, user, since, reached) "
            "VALUES(1, " + std::to_string(getpid()) + ", 'DESK1', '127.0.0.1:40000', 'desk', 0, "
            "'127.0.0.1')";
        EXPECT_EQ(sqlite3_exec(h, row.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
    }
    const std::string nodes_before = nodes();
    ASSERT_NE(nodes_before.find("127.0.0.1:40000"), std::string::npos) << nodes_before;
    const std::string file = bytes_of(db_);
    const int64_t look = plain_look_ms();
    const int64_t began = now_ms();
    const auto second = run_tool({"serve", "--db", db_, "--port", "0"});
    const int64_t took = now_ms() - began;
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("serve: " + db_ + " is served already by tgserver " + note +
                              "; one serve per database"),
              std::string::npos)
        << second.err;
    EXPECT_LT(took, look + kAtOnce.count()) << "a plain look took " << look << " ms\n"
                                             << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(bytes_of(db_) == file);
    expect_desk_kept(nodes_before);
    // The lock file is the older serve's still.
    EXPECT_EQ(bytes_of(lock_file), note);
    const int other = open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    if (other >= 0) close(other);
    struct stat named {}, ours{};
    EXPECT_EQ(stat(lock_file.c_str(), &named), 0);
    EXPECT_EQ(fstat(held, &ours), 0);
    EXPECT_EQ(named.st_ino, ours.st_ino);
    close(held);
}

// What becomes of the served file, and what `queue` says of it after.
struct Fault {
    const char* name;
    // Done to the file while serve runs; the backup is a copy of the file
    // made before serve started.
    void (*apply)(const std::string& db, const std::string& backup);
    const char* line;   // serve's own line
    bool damaged;       // `queue` names damage (else it lists the copy)
};

const Fault kFaults[] = {
    {"backup",
     [](const std::string& db, const std::string& backup) {
         std::filesystem::copy_file(backup, db, std::filesystem::copy_options::overwrite_existing);
     },
     "was put back in place from an earlier copy of itself (a backup copied over it) while the "
     "server ran: the server stops",
     false},
    {"damage",
     [](const std::string& db, const std::string&) {
         const long page = root_page(db, "t_WTCISAM");
         std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp((page - 1) * 4096);
         f << std::string(200, '\xAB');
     },
     "is damaged (SQLite finds it malformed) while the server ran: the server stops and writes "
     "nothing more to it",
     true},
    {"half",
     [](const std::string& db, const std::string&) {
         std::filesystem::resize_file(db, std::filesystem::file_size(db) / 2);
     },
     "was cut short (truncated to ", true},
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

// The greatest serve token in the file's own bytes (its log beside it not
// read): 0 where the file holds none.
long long token_in_bytes(const std::string& db) {
    const std::string bytes = bytes_of(db);
    const std::string tag = "TGLRSEQ";
    long long greatest = 0;
    for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
        const std::string digits = bytes.substr(at + tag.size(), 19);
        if (digits.size() == 19 && digits.find_first_not_of("0123456789") == std::string::npos)
            greatest = std::max(greatest, std::stoll(digits));
    }
    return greatest;
}

// The serve token as the database holds it (its log read too).
long long token_in_database(const std::string& db) {
    sqlite3* file = nullptr;
    sqlite3_stmt* q = nullptr;
    long long token = 0;
    if (sqlite3_open_v2(db.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(file, "SELECT CAST(substr(token, 8) AS INTEGER) FROM tg_serve_token",
                           -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
        token = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(file);
    return token;
}

// Whether serve's guard has found the token of its start in the file's
// bytes: it then writes the next one, which the database shows. Until then
// a copy made before the start holds the file's own token, and is not told
// from it.
bool guard_saw_its_token(const std::string& db, const std::string& copy) {
    return token_in_database(db) >= token_in_bytes(copy) + 2;
}

// The log serve set aside, as its log names it; empty when it names none.
std::string set_aside_log(const std::string& log) {
    const std::string said = " was set aside as ";
    const size_t at = log.find(said);
    if (at == std::string::npos) return "";
    const size_t from = at + said.size();
    return log.substr(from, log.find(',', from) - from);
}

// SQLite's quick check of the file (its log read too): "ok" when whole.
std::string quick_check(const std::string& db) {
    sqlite3* h = nullptr;
    sqlite3_stmt* q = nullptr;
    std::string said = "cannot read " + db;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
        said = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
    sqlite3_close(h);
    return said;
}

// How long SQLite's quick check of the file takes here now (ms). Damage
// inside the pages shows only to that check, which serve's guard runs after
// a change at most a tenth of the time: its next check may come ten times
// the last one's length later. Measured beside the served file, on a copy,
// under the machine's load of the moment.
int64_t quick_check_ms(const std::string& copy) {
    const int64_t began = now_ms();
    quick_check(copy);
    return now_ms() - began;
}

class ServedFileFault : public ServedFile, public ::testing::WithParamInterface<Fault> {};

// The fault is made while serve runs with the desk connected; serve ends
// at once with its own line, the desk shows the server lost, and the file
// is what the fault made of it: the copy as it was copied (the old log not
// written into it), or damage that `queue` names, exiting non-zero.
TEST_P(ServedFileFault, ServeEndsAtOnceAndTheDeskShowsTheServerLost) {
    const Fault& fault = GetParam();
    const std::string backup = root.file("backup.db");
    std::filesystem::copy_file(db_, backup);
    // Without an engine serve answers the desk's sync itself: nothing is
    // written into the work queue while it runs, so the damage made to its
    // pages in the file is what every read of them meets (a page that
    // serve's own log held anew would be read from the log instead).
    ASSERT_NO_FATAL_FAILURE(serve_and_sync({"--no-engine"}));
    ASSERT_TRUE(testsupport::eventually([&] { return nodes().find("127.0.0.1") != std::string::npos; }));
    ASSERT_FALSE(desk_shows("Connection to the server lost"));
    const long damaged_page = root_page(db_, "t_WTCISAM");
    ASSERT_GT(damaged_page, 1);
    ASSERT_TRUE(testsupport::eventually([&] { return guard_saw_its_token(db_, backup); }))
        << server_.log();
    // At once: within the guard's looks, and for damage its next quick
    // check (eleven checks' time at most, see quick_check_ms).
    const int64_t check = fault.damaged ? quick_check_ms(backup) : 0;
    const int64_t began = now_ms();
    fault.apply(db_, backup);
    int status = 0;
    ASSERT_TRUE(server_.wait_exit(&status, 60000)) << server_.log();
    const int64_t took = now_ms() - began;
    EXPECT_LE(took, 2 * kAtOnce.count() + 11 * check)
        << "a quick check took " << check << " ms\n"
        << server_.log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(server_.log().find("the database " + db_ + " " + fault.line), std::string::npos)
        << server_.log();
    EXPECT_TRUE(testsupport::eventually([] { return desk_shows("Connection to the server lost"); }))
        << node_log();
    // The log serve left is set aside, named in its log: no program copies
    // it into the file there now.
    EXPECT_FALSE(std::filesystem::exists(db_ + "-wal"));
    const std::string aside = set_aside_log(server_.log());
    EXPECT_TRUE(!aside.empty() && std::filesystem::exists(aside)) << server_.log();
    const auto queue = run_tool({"queue", "--db", db_});
    if (fault.damaged) {
        EXPECT_EQ(queue.status, 1);
        EXPECT_NE(queue.err.find(db_ + " is damaged (SQLite finds it malformed)"),
                  std::string::npos)
            << queue.err << queue.out;
        EXPECT_EQ(queue.out.find("record(s) queued"), std::string::npos) << queue.out;
        // No serve starts on the file: every write refuses it as damaged,
        // with the exit code of a file that cannot be used as it is, and
        // leaves its bytes as they are.
        const std::string damaged = bytes_of(db_);
        for (const Strings& write :
             {Strings{"alert", "--db", db_, "--node", "DESK2", "--text", "Evacuate hall C"},
              Strings{"list", "add", "--db", db_, "--kind", "1", "--name", "LOBBY"},
              Strings{"launch", "--db", db_, "--by-name", "SIGN VERIFICATION"},
              Strings{"serve", "--db", db_, "--port", "0"}}) {
            SCOPED_TRACE(write[0]);
            const auto r = run_tool(write);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.err.find(db_ + " " + std::string(fault.line).substr(0, 12)),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("nothing is written to it until a backup is put in its place"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(bytes_of(db_) == damaged);
        }
        // A backup put in its place is taken.
        std::filesystem::copy_file(backup, db_, std::filesystem::copy_options::overwrite_existing);
        const auto alert = run_tool({"alert", "--db", db_, "--node", "DESK2", "--text", "All clear"});
        EXPECT_EQ(alert.status, 0) << alert.err;
        EXPECT_NE(run_tool({"queue", "--db", db_}).out.find("\n4 record(s) queued"),
                  std::string::npos);
    } else {
        // The copy as it was copied: its three alerts, none of serve's log.
        EXPECT_TRUE(bytes_of(db_) == bytes_of(backup));
        EXPECT_EQ(queue.status, 0) << queue.err;
        EXPECT_NE(queue.out.find("\n3 record(s) queued"), std::string::npos) << queue.out;
    }
}

// A backup made just before serve started is told from the served file even
// when a reader held back the copy of serve's first token into the file (a
// command looking at the file as serve started) longer than the start tries
// it: the token reaches the file's bytes once the reader is done, though no
// desk connects and nothing else writes, and the backup put in place is
// found, not taken for damage.
TEST_F(ServedFile, ABackupPutBackIsToldWhenAReaderHeldBackTheStartsToken) {
    const std::string backup = root.file("backup.db");
    std::filesystem::copy_file(db_, backup);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_TRUE(server_.start(db_, root.file("server.log"), {"--no-engine"}));
    // The start's token is in the log beside the file; the reader's older
    // state keeps it out of the file's bytes past the start's own tries.
    ASSERT_TRUE(server_.wait_log("holds this start's serve token out of the file", 1, 60'000))
        << server_.log();
    EXPECT_EQ(token_in_bytes(db_), token_in_bytes(backup));
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    ASSERT_TRUE(testsupport::eventually([&] { return guard_saw_its_token(db_, backup); }))
        << token_in_database(db_) << " " << token_in_bytes(backup) << server_.log();
    std::filesystem::copy_file(backup, db_, std::filesystem::copy_options::overwrite_existing);
    int status = 0;
    ASSERT_TRUE(server_.wait_exit(&status, 60000)) << server_.log();
    EXPECT_NE(server_.log().find("the database " + db_ + " was put back in place from an earlier "
                                 "copy of itself"),
              std::string::npos)
        << server_.log();
    EXPECT_TRUE(bytes_of(db_) == bytes_of(backup));
}

// A backup made by SQLite's own backup while serve runs reads the log as
// well as the file: it carries the serve token the log held then. Put back
// once the log (alerts queued since) was copied into the file by another
// program, it is told as an earlier copy of the file, not as damage: serve
// ends naming it, the file stays as the copy, the log serve left is set
// aside where the next command does not copy it into the copy, and that
// command finds the copy whole with what it held.
TEST_F(ServedFile, ABackupMadeWhileServingIsToldAsAnEarlierCopyAndStaysWhole) {
    ASSERT_NO_FATAL_FAILURE(serve_and_sync());
    ASSERT_TRUE(testsupport::eventually([&] { return nodes().find("127.0.0.1") != std::string::npos; }));
    const std::string backup = root.file("backup.db");
    ASSERT_TRUE(servertest::backup_database(db_, backup));
    const std::string in_backup = contents(backup);
    ASSERT_NE(in_backup.find("[t_WTCISAM]"), std::string::npos);
    // Alerts for the desk that is not connected, then the log copied into
    // the file by a program of the test's own (as a command or the engine
    // copies it past its size).
    for (const char* text : {"Fire drill at 10:00", "Gas leak in lab 3: leave by the east stairs",
                             "All clear \xc3\xa0 tous"})
        tool({"alert", "--db", db_, "--node", "DESK2", "--text", text});
    {
        sqlite3* copier = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &copier), SQLITE_OK);
        // A first read opens the log: a checkpoint before it copies nothing.
        ASSERT_EQ(sqlite3_exec(copier, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        EXPECT_TRUE(testsupport::eventually([&] {
            int log = 0, copied = 0;
            return sqlite3_wal_checkpoint_v2(copier, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log,
                                             &copied) == SQLITE_OK &&
                   log > 0 && copied >= log;
        }));
        sqlite3_close(copier);
    }
    // serve's guard has seen the change: the file's bytes hold a later
    // token than the backup.
    ASSERT_TRUE(testsupport::eventually(
        [&] { return token_in_bytes(db_) > token_in_database(backup); }))
        << token_in_bytes(db_) << " " << token_in_database(backup) << server_.log();
    const std::string copy = bytes_of(backup);
    std::filesystem::copy_file(backup, db_, std::filesystem::copy_options::overwrite_existing);
    int status = 0;
    ASSERT_TRUE(server_.wait_exit(&status, 60000)) << server_.log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(server_.log().find("the database " + db_ + " was put back in place from an earlier "
                                 "copy of itself (a backup copied over it) while the server ran"),
              std::string::npos)
        << server_.log();
    EXPECT_EQ(server_.log().find("is damaged"), std::string::npos) << server_.log();
    EXPECT_TRUE(bytes_of(db_) == copy);
    const std::string aside = set_aside_log(server_.log());
    EXPECT_NE(aside.find(db_ + "-wal.set-aside-"), std::string::npos) << server_.log();
    EXPECT_TRUE(std::filesystem::exists(aside)) << aside;
    EXPECT_FALSE(std::filesystem::exists(db_ + "-wal"));
    const auto queue = run_tool({"queue", "--db", db_});
    EXPECT_EQ(queue.status, 0) << queue.err;
    EXPECT_NE(queue.out.find("\n3 record(s) queued"), std::string::npos) << queue.out;
    EXPECT_EQ(quick_check(db_), "ok");
    EXPECT_TRUE(contents(db_) == in_backup);
}

INSTANTIATE_TEST_SUITE_P(Faults, ServedFileFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
