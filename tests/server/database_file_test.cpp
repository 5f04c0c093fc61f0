// tgserver before files that are not its database, and a database that goes
// away under a running server: every command refuses another program's
// SQLite file, an empty file, a text, a folder and a file of a newer version,
// changes nothing in it and leaves nothing beside it; a file of the older
// form (no mark) is taken and marked; serve on a file that is not a database
// ends at once with the reason; serve ends when its file is deleted,
// replaced, renamed or emptied, and init makes no new file under a name a
// tgserver still holds. Faults of the file as the commands meet them: a
// listing that a damaged page cuts short names the damage (never an empty
// answer); a look at a file its user may not write leaves nothing that
// blocks a later write; a read-only mount is worded so and exits as a
// failed write does; a path through a file is worded so.
#include <cctype>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "server/database_file.h"
#include "server/file_lock.h"
#include "tests/server/root_page.h"
#include "tests/server/server_harness.h"
#include "tests/support/child_wait.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_root.h"

namespace {

using servertest::Apart;
using servertest::root_page;
using servertest::run_tool;
using servertest::run_tool_apart;
using servertest::ServerProcess;
using Strings = std::vector<std::string>;

// Runs the statements on the file with SQLite itself (not through tgserver).
void sqlite_exec(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

long long pragma_of(const std::string& file, const char* pragma) {
    sqlite3* db = nullptr;
    long long v = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, (std::string("PRAGMA ") + pragma).c_str(), -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
}

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

class DatabaseFile : public ::testing::Test {
  protected:
    void SetUp() override {
        root_.write("home/tollgar/tollgar.cfg", "");
        // The programs this test starts keep their files below its root too.
        setenv("TOLLGAR_ROOT", root_.path().c_str(), 1);
        folder_ = root_.file("data");
        std::filesystem::create_directories(folder_);
        db_ = folder_ + "/suite.db";
    }
    void ok(const Strings& args) {
        const auto r = run_tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void TearDown() override { unsetenv("TOLLGAR_ROOT"); }
    // A database as an installation has it: nodes, devices, queued alerts
    // and a sign group.
    void install() {
        for (const Strings& args : std::vector<Strings>{
                 {"init", "--db", db_},
                 {"node", "add", "--db", db_, "DESK1"},
                 {"node", "add", "--db", db_, "DESK2"},
                 {"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"},
                 {"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL PAGE"},
                 {"alert", "--db", db_, "--node", "DESK1", "--text", "Fire drill at ten"},
                 {"alert", "--db", db_, "--node", "DESK1", "--text",
                  "R\xc3\xa9union annul\xc3\xa9"
                  "e"},
                 {"list", "add", "--db", db_, "--kind", "1", "--name", "LOBBY"},
             })
            ok(args);
    }
    testsupport::TempRoot root_;
    std::string folder_, db_;
};

// Each kind of file that is not the suite's database, made at db_.
struct NotOurs {
    const char* what;
    const char* wording;  // what every command says of it
};
void PrintTo(const NotOurs& c, std::ostream* os) {
    *os << c.what;
}

// Each kind of file is a case of its own: every command runs on it, and
// the cases run side by side.
class NotOursFile : public DatabaseFile, public ::testing::WithParamInterface<NotOurs> {};

const NotOurs kNotOurs[] = {
    {"another program's SQLite file", "is not a tgserver database (another program's"},
    {"another program's marked SQLite file", "is not a tgserver database (another program's"},
    {"an empty file", "is an empty file, not a database"},
    {"a text", "is not a database (no SQLite file)"},
    {"a folder", "is a folder, not a database"},
    {"a database of a newer version", "was made by a newer tgserver (schema version 2"},
};

TEST_P(NotOursFile, EveryCommandRefusesAFileThatIsNotTheSuitesAndChangesNothing) {
    const NotOurs& c = GetParam();
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const std::string what = c.what;
    if (what == "another program's SQLite file") {
        sqlite_exec(db_, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('mine')");
    } else if (what == "another program's marked SQLite file") {
        sqlite_exec(db_,
                    "PRAGMA journal_mode=WAL; PRAGMA application_id=1234; CREATE TABLE "
                    "tg_nodes(name TEXT); CREATE TABLE t_WTCISAM(recno, rec); CREATE "
                    "TABLE t_HARDISAM(recno, rec)");
    } else if (what == "an empty file") {
        root_.write("data/suite.db", "");
    } else if (what == "a text") {
        root_.write("data/suite.db", "Notes of the Tuesday meeting\n" + std::string(5000, 'x'));
    } else if (what == "a folder") {
        std::filesystem::create_directories(db_);
    } else {
        ok({"init", "--db", db_});
        sqlite_exec(db_, "PRAGMA user_version=2");
    }
    const bool folder = std::filesystem::is_directory(db_);
    const std::string bytes = folder ? "" : root_.read("data/suite.db");
    const std::set<std::string> before = names_in(folder_);
    std::vector<Strings> commands = servertest::commands_on(db_);
    commands.push_back({"init", "--db", db_});
    for (const Strings& command : commands) {
        SCOPED_TRACE(command[0]);
        const auto r = run_tool(command);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, "");
        if (command[0] == "init")
            EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
        else
            EXPECT_NE(r.err.find(db_ + " " + c.wording), std::string::npos) << r.err;
        // Nothing changed, nothing made beside it (no lock file, no log).
        if (!folder) {
            EXPECT_EQ(root_.read("data/suite.db"), bytes);
        }
        EXPECT_EQ(names_in(folder_), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotOursFile, ::testing::ValuesIn(kNotOurs),
                         [](const ::testing::TestParamInfo<NotOurs>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// A database made before the suite's mark: every command takes it, a write
// marks it, and a look (queue) writes nothing.
TEST_F(DatabaseFile, ADatabaseOfTheOlderFormIsTakenAndMarkedOnItsFirstWrite) {
    ok({"init", "--db", db_});
    EXPECT_EQ(pragma_of(db_, "application_id"), kDatabaseApplicationId);
    EXPECT_EQ(pragma_of(db_, "user_version"), kDatabaseSchemaVersion);
    sqlite_exec(db_, "PRAGMA application_id=0; PRAGMA user_version=0");
    ok({"queue", "--db", db_});
    EXPECT_EQ(pragma_of(db_, "application_id"), 0);
    ok({"node", "add", "--db", db_, "DESK1"});
    EXPECT_EQ(pragma_of(db_, "application_id"), kDatabaseApplicationId);
    EXPECT_EQ(pragma_of(db_, "user_version"), kDatabaseSchemaVersion);
    ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
    ok({"alert", "--db", db_, "--node", "DESK1", "--text", "Still served"});
    // The queue shows when the alert was queued as a local date and time.
    const auto queue = run_tool({"queue", "--db", db_});
    EXPECT_TRUE(std::regex_search(
        queue.out, std::regex(R"(\n1 +DESK1 +VB +1 +20[0-9]{2}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] )")))
        << queue.out;
}

// serve on a file that is not a database ends at once, non-zero, with the
// reason, and starts no engine.
TEST_F(DatabaseFile, ServeOnAFileThatIsNoDatabaseEndsWithTheReason) {
    root_.write("data/suite.db", "Notes of the Tuesday meeting\n" + std::string(5000, 'x'));
    const auto r = run_tool({"serve", "--db", db_, "--port", "0"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("serve: " + db_ + " is not a database"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("engine"), std::string::npos) << r.err;
    EXPECT_EQ(names_in(folder_), std::set<std::string>{"suite.db"});
}

// A deleted database ends serve (and so its engine), loudly and non-zero; so
// does one replaced by another file, one renamed away and one emptied, each
// named as what became of it.
TEST_F(DatabaseFile, ServeEndsWhenItsDatabaseIsDeletedOrReplaced) {
    for (const char* how : {"deleted", "replaced by another file", "renamed or moved away",
                            "emptied (truncated to 0 bytes)"}) {
        SCOPED_TRACE(how);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        ok({"init", "--db", db_});
        ServerProcess server;
        const std::string log = root_.file(std::string("serve-") + how[0] + ".log");
        ASSERT_TRUE(server.start(db_, log));
        ASSERT_TRUE(server.wait_log("engine: running on", 1, 60000)) << server.log();
        const std::string what = how;
        if (what == "deleted") {
            for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db_ + suffix);
        } else if (what == "renamed or moved away") {
            std::filesystem::rename(db_, folder_ + "/moved.db");
        } else if (what[0] == 'e') {
            std::filesystem::resize_file(db_, 0);
        } else {
            ok({"init", "--db", folder_ + "/other.db"});
            std::filesystem::rename(folder_ + "/other.db", db_);
        }
        int status = 0;
        ASSERT_TRUE(server.wait_exit(&status, 60000)) << server.log();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_TRUE(server.wait_log(std::string("the database ") + db_ + " was " + how, 1, 1000))
            << server.log();
        EXPECT_TRUE(server.wait_log("engine (pid", 1, 1000)) << server.log();
        EXPECT_FALSE(lock_file_held(db_ + ".engine.lock"));
        EXPECT_FALSE(lock_file_held(db_ + ".serve.lock"));
    }
}

// A tgserver (here an engine of its own) that still runs on a deleted file
// keeps init from making a new one under its name until it ends.
TEST_F(DatabaseFile, InitRefusesANameATgserverStillHolds) {
    ok({"init", "--db", db_});
    ServerProcess engine;
    ASSERT_TRUE(engine.run({"engine", "--db", db_}, root_.file("engine.log")));
    ASSERT_TRUE(engine.wait_log("engine: running on", 1, 60000)) << engine.log();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db_ + suffix);
    const auto refused = run_tool({"init", "--db", db_});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("a tgserver still runs on " + db_), std::string::npos)
        << refused.err << engine.log();
    EXPECT_FALSE(std::filesystem::exists(db_));
    engine.kill_with(SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(db_ + ".engine.lock"));
    ok({"init", "--db", db_});
}

// A held lock is seen while the locks of other programs come and go, as the
// SQLite files of a busy machine's programs take and let go of theirs: the
// kernel's table moves under the look, which must not pass the holder over
// (init would then make a database beside a running server).
TEST_F(DatabaseFile, AHeldLockIsSeenWhileOtherLocksComeAndGo) {
    FileLock held;
    std::string error;
    ASSERT_TRUE(held.take(db_ + ".engine.lock", FileLock::Kind::exclusive, &error)) << error;
    std::vector<pid_t> busy;
    for (int k = 0; k < 6; ++k) {
        const pid_t pid = fork();
        if (pid == 0) {
            // 150 locked files; one let go and taken again, over and over.
            std::vector<int> fds;
            for (int i = 0; i < 150; ++i) {
                const std::string name = root_.file("busy" + std::to_string(k) + "." +
                                                    std::to_string(i));
                fds.push_back(open(name.c_str(), O_RDWR | O_CREAT, 0600));
            }
            struct flock whole {};
            whole.l_whence = SEEK_SET;
            for (int fd : fds) {
                whole.l_type = F_WRLCK;
                fcntl(fd, F_SETLK, &whole);
            }
            for (unsigned i = 0;; ++i) {
                const int fd = fds[(i * 7919u + unsigned(k)) % fds.size()];
                whole.l_type = F_UNLCK;
                fcntl(fd, F_SETLK, &whole);
                whole.l_type = F_WRLCK;
                fcntl(fd, F_SETLK, &whole);
            }
        }
        busy.push_back(pid);
    }
    int missed = 0;
    for (int look = 0; look < 1000; ++look) missed += !lock_file_held(db_ + ".engine.lock");
    for (pid_t pid : busy) {
        kill(pid, SIGKILL);
        testsupport::reap_child(pid, nullptr, "a program taking and letting go of locks");
    }
    EXPECT_EQ(missed, 0);
}

// Runs tgserver as a user who may not write the folder (as on a read-only
// mount): root's tests run it as "nobody", others have the folder made
// read-only. Its exit code and standard error.
std::pair<int, std::string> run_without_write_rights(const Strings& args,
                                                     const std::string& folder) {
    const bool root = geteuid() == 0;
    if (!root) chmod(folder.c_str(), 0555);
    const auto r = servertest::run_tool_apart(servertest::Apart::other_user, args, folder);
    if (!root) chmod(folder.c_str(), 0755);
    return {r.status, r.err};
}

// A file on a read-only mount: a look (queue, nodes) needs no write and
// works; a command that writes says the file cannot be written.
TEST_F(DatabaseFile, ALookWorksWhereTheFileCannotBeWrittenAndAWriteSaysSo) {
    ok({"init", "--db", db_});
    ok({"node", "add", "--db", db_, "DESK1"});
    // Readable for everyone, as an installation's mount would be.
    for (const std::string& path : {root_.path(), folder_}) chmod(path.c_str(), 0755);
    chmod(db_.c_str(), 0444);
    const std::set<std::string> before = names_in(folder_);
    const auto queue = run_without_write_rights({"queue", "--db", db_}, folder_);
    EXPECT_EQ(queue.first, 0) << queue.second;
    const auto nodes = run_without_write_rights({"nodes", "--db", db_}, folder_);
    EXPECT_EQ(nodes.first, 0) << nodes.second;
    const auto devices =
        run_without_write_rights({"devices", "--db", db_, "--node", "DESK1"}, folder_);
    EXPECT_EQ(devices.first, 0) << devices.second;
    // The write names its cause: the file has no write rights for anyone.
    const auto node = run_without_write_rights({"node", "add", "--db", db_, "DESK2"}, folder_);
    EXPECT_NE(node.first, 0);
    EXPECT_NE(node.second.find("cannot write " + db_ + ": the file is read-only"),
              std::string::npos)
        << node.second;
    EXPECT_EQ(names_in(folder_), before);
}

// A file that cannot be written for a cause the file system shows: each
// cause has its one wording, the same for a look that cannot read and for
// a command that cannot write.
TEST_F(DatabaseFile, EachCauseOfAFileThatCannotBeUsedHasItsOwnWording) {
    ok({"init", "--db", db_});
    ok({"node", "add", "--db", db_, "DESK1"});
    for (const std::string& path : {root_.path(), folder_}) chmod(path.c_str(), 0755);
    // Writable for its owner only, as root's tests run the command as nobody.
    chmod(db_.c_str(), 0644);
    if (geteuid() == 0) {
        const auto node = run_without_write_rights({"node", "add", "--db", db_, "DESK2"}, folder_);
        EXPECT_NE(node.first, 0);
        EXPECT_NE(node.second.find(db_ + ": no rights to the file"),
                  std::string::npos)
            << node.second;
    }
    const std::string gone = root_.file("nowhere/suite.db");
    const auto missing = run_tool({"devices", "--db", gone, "--node", "DESK1"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no database " + gone + ": its folder " + root_.file("nowhere") +
                               " is missing"),
              std::string::npos)
        << missing.err;
}

// 200 bytes written over the root page of the table a listing reads: the
// command names the damage and exits 1; it shows no list, not an empty one.
TEST_F(DatabaseFile, AListingThatADamagedPageCutsShortNamesTheDamage) {
    install();
    struct Listing {
        Strings args;        // the command, its database given as DB
        const char* table;   // the table (or index) it reads
        const char* empty;   // what an empty answer of it would show
    };
    const std::vector<Listing> listings = {
        {{"queue", "--db", "DB"}, "t_WTCISAM", "0 record(s) queued"},
        // The names come in their order from the name's index.
        {{"nodes", "--db", "DB"}, "sqlite_autoindex_tg_nodes_1", "NODE"},
        {{"devices", "--db", "DB", "--node", "DESK1"}, "t_HARDISAM", "RECORD"},
        {{"list", "add", "--db", "DB", "--kind", "1", "--name", "LOBBY2"}, "t_LISTISAM", "added"},
    };
    for (const Listing& l : listings) {
        SCOPED_TRACE(l.args[0]);
        const std::string copy = folder_ + "/" + l.args[0] + ".db";
        std::filesystem::copy_file(db_, copy);
        const long page = root_page(copy, l.table);
        ASSERT_GT(page, 1);
        {
            std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp((page - 1) * 4096);
            f << std::string(200, '\xAB');
        }
        Strings args = l.args;
        for (std::string& a : args)
            if (a == "DB") a = copy;
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(copy + " is damaged (SQLite finds it malformed)"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find(l.empty), std::string::npos) << r.out;
    }
}

// A look (queue) at a file its user may not write, in a folder it may
// write, makes no log files beside it that a write would later meet: once
// the file may be written, the user's alert is queued.
TEST_F(DatabaseFile, ALookAtAFileItMayNotWriteLeavesNothingThatBlocksALaterWrite) {
    install();
    for (const std::string& path : {root_.path(), folder_}) chmod(path.c_str(), 0755);
    chmod(folder_.c_str(), 0777);
    chmod(db_.c_str(), 0444);
    const std::set<std::string> before = names_in(folder_);
    const auto look = run_tool_apart(Apart::other_user, {"queue", "--db", db_}, folder_);
    ASSERT_NE(look.status, 125);
    EXPECT_EQ(look.status, 0) << look.err;
    EXPECT_EQ(names_in(folder_), before);
    chmod(db_.c_str(), 0666);
    const auto alert = run_tool_apart(
        Apart::other_user, {"alert", "--db", db_, "--node", "DESK1", "--text", "Now writable"},
        folder_);
    EXPECT_EQ(alert.status, 0) << alert.err;
    EXPECT_NE(run_tool({"queue", "--db", db_}).out.find("3 record(s) queued"), std::string::npos);
}

// A file on a read-only mount: a look works; a command that would write
// says the mount is read-only and exits 1, as every command that could not
// write does; serve too.
TEST_F(DatabaseFile, AReadOnlyMountIsWordedSoAndExitsAsAFailedWrite) {
    install();
    const auto look = run_tool_apart(Apart::read_only_mount, {"queue", "--db", db_}, folder_);
    if (look.status == 125) GTEST_SKIP() << "no mount namespace for this user here";
    EXPECT_EQ(look.status, 0) << look.err;
    for (const Strings& args : std::vector<Strings>{
             {"alert", "--db", db_, "--node", "DESK1", "--text", "Lockdown"},
             {"node", "add", "--db", db_, "DESK3"},
             {"serve", "--db", db_, "--port", "0", "--no-engine"},
         }) {
        SCOPED_TRACE(args[0]);
        const auto r = run_tool_apart(Apart::read_only_mount, args, folder_);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write " + db_ + ": it lies on a read-only mount"),
                  std::string::npos)
            << r.err;
    }
}

// A path that takes the database file for a folder names the file.
TEST_F(DatabaseFile, APathThroughAFileIsWordedSo) {
    ok({"init", "--db", db_});
    for (const std::string& path : {db_ + "/", db_ + "/suite.db"}) {
        SCOPED_TRACE(path);
        const auto r = run_tool({"queue", "--db", path});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("no database " + path + ": " + db_ + " is a file, not a folder"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
