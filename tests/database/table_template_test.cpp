// The accessor template on the local path over the SQLite engine, its lock
// retries, a table that cannot open, and what the link path can do with the
// link still a stub.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_template.h"
#include "database/tables/queue/wtc_request.h"
#include "foundation/log.h"
#include "tests/database/db_fixture.h"
#include "tests/support/child_wait.h"

namespace {

using dbtest::TablesTest;

// A table whose record the text link does not carry (the archive numbers).
struct arch_table : table_traits {
    static constexpr int database = 28;
    static constexpr int record_size = 64;
    static constexpr const char* config_key = "ARCHISAM";
    static constexpr const char* prefix = "db_test_";
    static inline table_state state{};
};
using arch = table_accessor<arch_table>;

// A table of the simple retry (like the connection table) on the same file.
struct simple_table : arch_table {
    static constexpr bool simple_retry = true;
    static inline table_state state{};
};
using simple = table_accessor<simple_table>;

// A table whose configuration key names no table the engine knows.
struct missing_table : arch_table {
    static constexpr const char* config_key = "NOSUCHISAM";
    static inline table_state state{};
};
// A table without a configuration key at all.
struct unconfigured_table : arch_table {
    static constexpr const char* config_key = "GSCHISAM";
    static inline table_state state{};
};

class TemplateTest : public TablesTest {
  protected:
    void TearDown() override {
        arch::close();
        simple::close();
        db_wtc_close();
        TablesTest::TearDown();
    }
    // Adds an archive record with the given text after the system code.
    int add(const char* code, const char* text) {
        std::memset(arch::rec(), 0, 64);
        std::strncpy(arch::rec(), code, 4);
        std::strncpy(arch::rec() + 4, text, 20);
        // A record of another installation fails the verify step of add
        // (it is stored all the same); add_raw skips the step.
        return std::strcmp(code, db_system_code) == 0 ? arch::add() : arch::add_raw();
    }
};

TEST_F(TemplateTest, InitTwiceKeepsTheBufferAndResetsTheKey) {
    ASSERT_EQ(arch::init(), 0);
    void* first = arch::st().record;
    EXPECT_EQ(arch::st().key, 0);
    EXPECT_STREQ(arch::rec(), "ABC");
    arch::st().key = 3;
    EXPECT_EQ(arch::init(), 0);
    EXPECT_EQ(arch::st().record, first);
    EXPECT_EQ(arch::st().key, 0);
    EXPECT_EQ(db_failing_table, 0);
}

TEST_F(TemplateTest, WalksVerifiesTheSystemCodeAndTracksCurrency) {
    ASSERT_EQ(arch::init(), 0);
    int a = add("ABC", "first");
    int x = add("XYZ", "other installation");
    int b = add("ABC", "second");
    ASSERT_TRUE(a > 0 && x > a && b > x);
    EXPECT_EQ(arch::getcur(), b);  // the added record is current

    EXPECT_EQ(arch::start(), a);
    EXPECT_EQ(arch::getcur(), a);
    EXPECT_EQ(arch::next(), b);  // key 0: code "ABC" records first, then "XYZ"
    EXPECT_STREQ(arch::rec() + 4, "second");
    // The next record belongs to another installation: -1, and the saved
    // record (b) is current again.
    EXPECT_EQ(arch::next(), -1);
    EXPECT_EQ(arch::getcur(), b);
    EXPECT_STREQ(arch::rec() + 4, "second");
    EXPECT_EQ(arch::next_raw(), x);  // raw moves skip the check
    EXPECT_EQ(arch::next_raw(), 0);

    // find positions at or after the key in the buffer
    std::memset(arch::rec(), 0, 64);
    std::strncpy(arch::rec(), "ABC", 4);
    EXPECT_EQ(arch::find(), a);
    EXPECT_EQ(arch::pos(), 1);
    EXPECT_EQ(arch::del(), a);
    EXPECT_EQ(arch::st().saved, 0);
    EXPECT_EQ(arch::pos(), 0);
    EXPECT_EQ(arch::setcur(0), -1);
    EXPECT_EQ(arch::setcur(b), b);
    std::strncpy(arch::rec() + 4, "rewritten", 20);
    EXPECT_EQ(arch::write(), b);
    EXPECT_EQ(arch::setcur(b), b);
    EXPECT_STREQ(arch::rec() + 4, "rewritten");
    EXPECT_EQ(arch::end(), x);
}

TEST_F(TemplateTest, LockErrorsAreRetriedWithAPauseUntilTheyClear) {
    ASSERT_EQ(arch::init(), 0);
    int a = add("ABC", "first");
    // Each failed attempt spends one injected error and one pause.
    isam_sqlite_inject_error(ISAM_ERR_LOCKED, 5);
    dbtest::pauses() = 0;
    EXPECT_EQ(arch::start(), a);
    EXPECT_GE(dbtest::pauses(), 2);
    EXPECT_LE(dbtest::pauses(), 5);

    // The same for the simple retry of the four small tables.
    ASSERT_EQ(simple::init(), 0);
    isam_sqlite_inject_error(ISAM_ERR_FILELOCKED, 3);
    dbtest::pauses() = 0;
    EXPECT_EQ(simple::start(), a);
    EXPECT_GE(dbtest::pauses(), 1);

    // Another engine error is not retried.
    isam_sqlite_inject_error(ISAM_ERR_IO, 1);
    dbtest::pauses() = 0;
    EXPECT_EQ(arch::start(), -2);  // read error after the verify step
    EXPECT_EQ(dbtest::pauses(), 0);
    EXPECT_EQ(db_failing_table, 28);
}

// An add that meets a locked file adds the caller's record once the lock
// clears, not a copy of the record that was current before (a work-queue
// record queued right after another would otherwise go out as that one
// again, and its own content would be lost).
TEST_F(TemplateTest, AnAddRetriedAfterALockAddsTheCallersRecord) {
    ASSERT_EQ(arch::init(), 0);
    const int a = add("ABC", "first");
    ASSERT_GT(a, 0);
    for (int errors : {1, 3}) {
        std::memset(arch::rec(), 0, 64);
        std::strncpy(arch::rec(), "ABC", 4);
        std::strncpy(arch::rec() + 4, "second", 20);
        isam_sqlite_inject_error(ISAM_ERR_LOCKED, errors);
        const int b = arch::add();
        isam_sqlite_inject_error(0, 0);
        ASSERT_GT(b, a) << errors;
        ASSERT_EQ(arch::setcur(b), b);
        EXPECT_STREQ(arch::rec() + 4, "second") << errors;
        ASSERT_EQ(arch::setcur(a), a);
        EXPECT_STREQ(arch::rec() + 4, "first") << errors;
        ASSERT_EQ(arch::setcur(b), b);
        ASSERT_GE(arch::del(), 0);
        ASSERT_EQ(arch::setcur(a), a);
    }
}

TEST_F(TemplateTest, LockRetriesAreBoundedAndSurviveAStaleLockRepair) {
    ASSERT_EQ(arch::init(), 0);
    int a = add("ABC", "first");
    // 120 pauses of 100 ms pass the 10-second mark: the stale-lock repair
    // runs, and the call still succeeds once the lock clears.
    isam_sqlite_inject_error(ISAM_ERR_LOCKED, 120);
    EXPECT_EQ(arch::start(), a);

    // A lock that never clears ends after the bound instead of spinning.
    isam_sqlite_inject_error(ISAM_ERR_LOCKED, 1000000);
    dbtest::pauses() = 0;
    EXPECT_EQ(arch::start(), -2);
    EXPECT_LE(dbtest::pauses(), DB_LOCK_RETRY_LIMIT + 2);
    EXPECT_EQ(db_engine_error, ISAM_ERR_LOCKED);

    dbtest::pauses() = 0;
    EXPECT_EQ(simple::init(), 1);  // the open retries, bounded too, then fails
    EXPECT_LE(dbtest::pauses(), DB_LOCK_RETRY_LIMIT + 2);
    isam_sqlite_inject_error(0, 0);

    // The table lock of a local write: bounded as well, then -10.
    ASSERT_EQ(arch::setcur(a), a);
    isam_sqlite_inject_error(ISAM_ERR_LOCKED, 1000000);
    EXPECT_EQ(arch::write(), -10);
    isam_sqlite_inject_error(0, 0);
    EXPECT_EQ(arch::write(), a);
}

TEST_F(TemplateTest, ATableThatCannotOpenReportsAndStaysClosed) {
    using missing = table_accessor<missing_table>;
    using unconfigured = table_accessor<unconfigured_table>;
    EXPECT_EQ(missing::init(), 1);  // DB_FILE_HANDLE
    EXPECT_EQ(missing::st().record, nullptr);
    EXPECT_EQ(missing::st().handle, nullptr);
    EXPECT_EQ(db_failing_table, 28);
    EXPECT_EQ(unconfigured::init(), 1);  // DB_ERROR_LOOKUP
    EXPECT_EQ(unconfigured::st().record, nullptr);
    // Members of a closed table do nothing and do not crash.
    EXPECT_EQ(missing::find(), 0);
    EXPECT_EQ(missing::next(), 0);
    EXPECT_EQ(missing::add(), 0);
    EXPECT_EQ(missing::del(), 0);
    EXPECT_EQ(missing::write(), 0);
    EXPECT_EQ(missing::pos(), 0);
    EXPECT_EQ(missing::close(), 0);
}

TEST_F(TemplateTest, SetkeyLocallySelectsTheKeyAndABadKeyFails) {
    ASSERT_EQ(db_wtc_init(), 0);
    EXPECT_EQ(db_wtc_setkey(1), 0);
    EXPECT_EQ(db_wtc_setkey(1), 0);
    EXPECT_EQ(db_wtc_setkey(9), -1);  // no key 9: select fails even after a start
}

// A choice of key that fails once is made again after a move to the start;
// the caller's record stays current and its buffer as the caller left it,
// so the write it goes on to make changes that record, not the first one of
// the table with the caller's bytes. A choice that fails again is counted
// as a failed read.
TEST_F(TemplateTest, AFailedChoiceOfKeyKeepsTheCurrentRecordAndItsBuffer) {
    ASSERT_EQ(arch::init(), 0);
    const int a = add("ABC", "first");
    const int b = add("ABC", "second");
    ASSERT_EQ(arch::setcur(b), b);
    std::strncpy(arch::rec() + 4, "rewritten", 20);
    const long failed_reads = db_read_failures();
    isam_sqlite_inject_error_on("ARCH", ISAM_ERR_IO, 1);
    EXPECT_EQ(arch::setkey(1), 0);
    isam_sqlite_inject_error_on("ARCH", 0, 0);
    EXPECT_EQ(db_read_failures(), failed_reads);  // made the second time
    EXPECT_STREQ(arch::rec() + 4, "rewritten");
    EXPECT_EQ(arch::getcur(), b);
    EXPECT_EQ(arch::write(), b);
    ASSERT_EQ(arch::setcur(a), a);
    EXPECT_STREQ(arch::rec() + 4, "first");
    ASSERT_EQ(arch::setcur(b), b);
    EXPECT_STREQ(arch::rec() + 4, "rewritten");

    isam_sqlite_inject_error_on("ARCH", ISAM_ERR_IO, 3);
    EXPECT_LT(arch::setkey(0), 0);
    isam_sqlite_inject_error_on("ARCH", 0, 0);
    EXPECT_EQ(db_read_failures(), failed_reads + 1);
}

TEST_F(TemplateTest, OnTheLinkAFailedRequestGivesMinusOne) {
    ASSERT_EQ(db_wtc_init(), 0);
    talvik_link_mode = 2;
    EXPECT_EQ(db_wtc_setkey(4), 0);  // remembered only
    EXPECT_EQ(db_wtc_getcur(), 0);
    EXPECT_EQ(db_wtc_find(), -1);
    EXPECT_EQ(db_wtc_next(), -1);
    EXPECT_EQ(db_wtc_add(), -1);
    EXPECT_EQ(db_wtc_delete(), -1);
    EXPECT_EQ(db_wtc_write(), -1);
    EXPECT_EQ(db_wtc_find_vectored(), -1);
    EXPECT_EQ(command_wtc(0, 66, 5, 5, 1, 1), 1);  // add failed
    EXPECT_EQ(command_wtc(1, 68, 5, 5, 1, 1), 0);  // nothing found
    // A closed table still sends its request on the link.
    EXPECT_EQ(arch::find(), -1);
}

TEST_F(TemplateTest, LookUpsOnATextLinkReportNotFoundForRecordsItDoesNotCarry) {
    ASSERT_EQ(arch::init(), 0);
    add("ABC", "first");
    auto match = [](const char* r) { return std::strcmp(r + 4, "first") == 0; };
    EXPECT_GT(arch::lookup(match), 0);  // locally the record reached is real
    talvik_link_mode = 2;
    // Over the text link the archive record never comes back: whatever the
    // buffer holds must not be taken for the record the server stands on.
    EXPECT_FALSE(arch::lookup_possible());
    EXPECT_EQ(arch::lookup(match), 0);
    EXPECT_TRUE(table_accessor<arch_table>::remote());
}

TEST(TableSupport, FailedCallNotesAndErrorReports) {
    EXPECT_EQ(db_failed_call_note(8, -1, 0, "db_bann_add()"), 0);
    EXPECT_EQ(db_failed_call_note(8, -1, 13, "db_bann_add()"), 0);
    db_failing_table = 5;
    errno = 7;
    EXPECT_EQ(db_error_report(5, 1), 1);
    EXPECT_EQ(errno, 7);
    EXPECT_STREQ(tio_database_names[12], "_WTC");
    EXPECT_EQ(tio_database_names[35], nullptr);
    EXPECT_STREQ(tio_command_names[14], "FINDV");
    EXPECT_EQ(tio_command_names[21], nullptr);
    // No engine table open: the lock-list routines find nothing.
    db_dump_locklist("nothing");
    db_clear_locklist("nothing");
    EXPECT_EQ(db_isam_lock(nullptr), -1);
    EXPECT_EQ(db_isam_unlock(nullptr), -1);
}

// ---- bad database files ----

std::string& log_text() {
    static std::string text;
    return text;
}
void keep_line(const char* line) {
    log_text() += std::string(line) + "\n";
}

// The log of body run in a child process as a user that cannot write what
// it does not own (root writes any file, whatever its mode). The child makes
// the test root's folder passable for that user.
std::string log_of_unprivileged_child(const std::function<void()>& body) {
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        if (geteuid() == 0) {
            chmod(dbtest::root().path().c_str(), 0755);
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        }
        log_text().clear();
        log_set_sign_log_sink(keep_line);
        body();
        const std::string& text = log_text();
        (void)!write(out[1], text.data(), text.size());
        _exit(0);
    }
    close(out[1]);
    const std::string text = testsupport::read_all(out[0], std::chrono::seconds(60));
    close(out[0]);
    testsupport::reap_child(child, nullptr, "the child that logs the table's lines",
                            std::chrono::seconds(30));
    return text;
}

class BadFileTest : public TemplateTest {
  protected:
    void SetUp() override {
        TemplateTest::SetUp();
        log_text().clear();
        log_set_sign_log_sink(keep_line);
    }
    void TearDown() override {
        log_set_sign_log_sink(nullptr);
        TemplateTest::TearDown();
    }
    // A database file of the table with one record, closed again.
    std::string good_file(const std::string& name) {
        const std::string path = dbtest::root().file(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        isam_sqlite_set_path(path.c_str());
        EXPECT_EQ(arch::init(), 0);
        for (int i = 0; i < 200; ++i) add("ABC", ("record " + std::to_string(i)).c_str());
        arch::close();
        return path;
    }
};

// Each file that cannot serve gives its own reason: SQLite's words in the
// engine's line, and in the table's report its engine error and the
// system's error number of the failure itself (not one left from before).
TEST_F(BadFileTest, EachFileThatCannotOpenReportsItsOwnReason) {
    const std::string good = good_file("bad/good.db");
    const std::string truncated = dbtest::root().file("bad/truncated.db");
    {
        std::ifstream in(good, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(bytes.size(), 8192u);
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const std::string not_a_database = dbtest::root().file("bad/text.db");
    std::ofstream(not_a_database) << std::string(4096, 'x');
    struct bad_file {
        std::string path;
        const char* words;  // SQLite's
        const char* report;
    };
    const bad_file cases[] = {
        {dbtest::root().file("no/such/folder/t.db"), "unable to open database file",
         "Database Error 117, DB_FILE_HANDLE reported for ARCH, errno = 2."},
        {truncated, "database disk image is malformed",
         "Database Error 118, DB_FILE_HANDLE reported for ARCH, errno = 0."},
        {not_a_database, "file is not a database",
         "Database Error 119, DB_FILE_HANDLE reported for ARCH, errno = 0."},
    };
    for (const bad_file& c : cases) {
        SCOPED_TRACE(c.path);
        log_text().clear();
        errno = ENOENT;  // what an earlier call may have left
        isam_sqlite_set_path(c.path.c_str());
        EXPECT_EQ(arch::init(), 1);
        EXPECT_NE(log_text().find(c.path + ": " + c.words), std::string::npos) << log_text();
        EXPECT_NE(log_text().find(c.report), std::string::npos) << log_text();
    }
}

// A file that can be read but not written opens; every change then fails
// with its reason, and every failed change leaves a line of its own.
TEST_F(BadFileTest, AReadOnlyFileRefusesEveryChangeWithALine) {
    const std::string path = good_file("readonly/t.db");
    chmod(std::filesystem::path(path).parent_path().c_str(), 0777);
    chmod(path.c_str(), 0444);
    const std::string log = log_of_unprivileged_child([&] {
        isam_sqlite_set_path(path.c_str());
        if (arch::init() != 0) return;
        for (int i = 0; i < 2; ++i)
            if (add("ABC", "more") >= 0) log_printf(3, 1, "", "the add went through");
        if (arch::start() > 0) {
            std::strncpy(arch::rec() + 4, "changed", 20);
            arch::write();
        }
    });
    EXPECT_EQ(log.find("the add went through"), std::string::npos) << log;
    const size_t words = log.find(path + ": attempt to write a readonly database");
    EXPECT_NE(words, std::string::npos) << log;
    EXPECT_EQ(log.find("attempt to write a readonly database", log.find('\n', words)),
              std::string::npos)
        << "SQLite's words once\n"
        << log;
    // The add's -1 comes back as the verify step's read error.
    const std::string failed_add = "---> ERROR db_test_add() ARCH error=-2 glerror=116";
    const size_t first = log.find(failed_add);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(failed_add, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("---> ERROR db_test_write() ARCH error=-1 glerror=116"), std::string::npos)
        << log;
}

}  // namespace
