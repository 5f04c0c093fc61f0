// The monitor exchange: datagram format, the private runtime folder and the
// kernel-checked sender credentials.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/desktop/desktop_fixture.h"
#include "tests/support/fake_monitor.h"

namespace {

using MonitorLinkTest = DesktopTest;

TEST(MonitorFormat, ParsesOnlyWellFormedDatagrams) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        int64_t w, l;
    } cases[] = {
        {"_CORLIX_CLIENT_CLOSE_ 7 0", true, "_CORLIX_CLIENT_CLOSE_", 7, 0},
        {"_CORLIX_CLIENT_DEBUG_ 2 -5", true, "_CORLIX_CLIENT_DEBUG_", 2, -5},
        {"_CORLIX_CLIENT_STOP_ 0", false, "", 0, 0},
        {"_CORLIX_CLIENT_STOP_ 0 0 0", false, "", 0, 0},
        {"_CORLIX_CLIENT_STOP_  0 0", false, "", 0, 0},
        {"BAD;NAME 0 0", false, "", 0, 0},
        {" 1 2", false, "", 0, 0},
        {"NAME 1x 2", false, "", 0, 0},
        {"NAME 99999999999999999999999 2", false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        desktop::MonitorMessage m;
        EXPECT_EQ(desktop::monitor_parse(c.text, m), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(m.name, c.name);
        EXPECT_EQ(m.wparam, c.w);
        EXPECT_EQ(m.lparam, c.l);
    }
    desktop::MonitorMessage too_long;
    EXPECT_FALSE(desktop::monitor_parse(std::string(300, 'A') + " 1 2", too_long));
    std::string out;
    EXPECT_TRUE(desktop::monitor_format({"_CORLIX_CLIENT_READY_", 123, 456}, out));
    EXPECT_EQ(out, "_CORLIX_CLIENT_READY_ 123 456");
    EXPECT_FALSE(desktop::monitor_format({"a b", 1, 2}, out));
}

TEST(MonitorCredentials, OnlyTheOwnUserIsAccepted) {
    ucred own{::getpid(), ::getuid(), ::getgid()};
    EXPECT_TRUE(desktop::monitor_credentials_allowed(own));
    ucred other = own;
    other.uid = ::getuid() + 1;
    EXPECT_FALSE(desktop::monitor_credentials_allowed(other));
    other.uid = 0 == ::getuid() ? 65534 : 0;
    EXPECT_FALSE(desktop::monitor_credentials_allowed(other));
}

TEST_F(MonitorLinkTest, RuntimeFolderIsPrivate) {
    struct stat st {};
    ASSERT_EQ(::stat(runtime().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // A folder that others may enter is refused, not used.
    ::chmod(runtime().c_str(), 0755);
    std::string why;
    EXPECT_TRUE(desktop::monitor_runtime_dir(&why).empty());
    EXPECT_NE(why.find("not private"), std::string::npos);
    EXPECT_TRUE(desktop::monitor_socket_path(5).empty());
    ::chmod(runtime().c_str(), 0700);
    EXPECT_EQ(desktop::monitor_socket_path(5), runtime() + "/hwnd-5");
    EXPECT_TRUE(desktop::monitor_socket_path(0).empty());
}

TEST_F(MonitorLinkTest, WithoutXdgRuntimeDirAFolderUnderTmpIsUsed) {
    unsetenv("XDG_RUNTIME_DIR");
    const std::string dir = desktop::monitor_runtime_dir();
    EXPECT_EQ(dir, root_->path() + "/tmp/tollgar-" + std::to_string(::getuid()));
}

TEST_F(MonitorLinkTest, DatagramsTravelWithTheSendersCredentials) {
    desktop::MonitorEndpoint client;
    ASSERT_TRUE(client.open(321));
    testsupport::FakeMonitor monitor(runtime(), 654);
    ASSERT_TRUE(monitor.send(321, "_CORLIX_CLIENT_START_", 1, 2));
    ASSERT_TRUE(monitor.send_raw(321, "garbage"));
    desktop::MonitorMessage m;
    ucred who{};
    ASSERT_EQ(client.receive(m, &who), desktop::MonitorReceive::message);
    EXPECT_EQ(m.name, "_CORLIX_CLIENT_START_");
    EXPECT_EQ(who.uid, ::getuid());
    EXPECT_EQ(who.pid, ::getpid());
    EXPECT_EQ(client.receive(m), desktop::MonitorReceive::dropped);
    EXPECT_EQ(client.receive(m), desktop::MonitorReceive::nothing);
    ASSERT_TRUE(client.send_to(654, {"_CORLIX_CLIENT_READY_", 11, 321}));
    testsupport::MonitorDatagram d;
    ASSERT_TRUE(monitor.receive(d, 1000));
    EXPECT_EQ(d.name, "_CORLIX_CLIENT_READY_");
    EXPECT_EQ(d.wparam, 11);
    EXPECT_FALSE(client.send_to(999, {"_CORLIX_CLIENT_READY_", 1, 1}));  // nobody there
}

}  // namespace
