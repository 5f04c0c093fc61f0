// The intercom contact request against a loopback HTTP server, the engine's
// small functions, and the node identity services.
#include "engine/hardware/ip_functions.h"
#include "engine/state/engine_clock.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/node/banner_tools.h"
#include "engine/state/node_identity.h"
#include "engine/state/node_state.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "platform/paths.h"
#include "tests/engine/device_fixture.h"
#include "tests/engine/server_engine_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/recording_spawner.h"

namespace {

using devicetest::record;
using enginetest::logged;
using testsupport::HttpReply;
using testsupport::HttpServer;

class IpFunctions : public devicetest::DeviceTest {
  protected:
    // An intercom at 127.0.0.1; its port 80 is translated to the server's.
    _hardware* intercom(const HttpServer& server) {
        root.write("etc/tollgar/translate/translate_127.0.0.1:80.txt", server.host() + "\n");
        _hardware* d = add(record("AIPHONECCO", "ROOM101", "DOOR 1"), 3);
        string_copy_max(d->ip_address, "127.0.0.1", int(sizeof d->ip_address));
        return d;
    }
    static bool any_line_holds(const std::string& text) { return logged(text); }
};

TEST_F(IpFunctions, IntercomRequestUsesTheConfiguredLogInAndNeverLogsIt) {
    configure("TGBANNER_AIPHONE_DEBUG 1\n");
    HttpServer server([](const std::string&) { return HttpReply::make(200, "OK"); });
    _hardware* d = intercom(server);
    EXPECT_EQ(tgbanner_aiphone_http(d, -1), 1);
    EXPECT_EQ(tgbanner_aiphone_http(d, 1), 1);
    EXPECT_EQ(tgbanner_aiphone_http(d, 0), 1);
    const auto targets = server.targets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0], "/GetContact.cgi?ID=admin&PW=pindrove");
    EXPECT_EQ(targets[1], "/SetContact.cgi?ID=admin&PW=pindrove&ContactNo=1&Status=Make");
    EXPECT_EQ(targets[2], "/SetContact.cgi?ID=admin&PW=pindrove&ContactNo=1&Status=Break");
    EXPECT_TRUE(logged("POST GET /GetContact.cgi?ID=admin&PW=******** HTTP/1.1"));
    EXPECT_FALSE(any_line_holds("pindrove"));
}

TEST_F(IpFunctions, IntercomLogInTextsCannotReshapeTheRequest) {
    configure("AIPHONE_USER door\nAIPHONE_PASSWORD s3cret\n");
    HttpServer server([](const std::string&) { return HttpReply::make(200, "OK"); });
    _hardware* d = intercom(server);
    EXPECT_EQ(tgbanner_aiphone_http(d, -1), 1);
    string_copy_max(d->user_name, "x&ContactNo=2", int(sizeof d->user_name));
    string_copy_max(d->password, "a b\r\nHost: z", int(sizeof d->password));
    EXPECT_EQ(tgbanner_aiphone_http(d, -1), 1);
    const auto targets = server.targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/GetContact.cgi?ID=door&PW=s3cret");
    EXPECT_EQ(targets[1], "/GetContact.cgi?ID=x%26ContactNo%3D2&PW=a%20b%0D%0AHost%3A%20z");
}

TEST_F(IpFunctions, IntercomAnswersThatDoNotCount) {
    HttpServer server(
        [](const std::string&) { return HttpReply::raw("HTTP/1.1 400 Bad Request\r\n\r\n"); });
    _hardware* d = intercom(server);
    EXPECT_EQ(tgbanner_aiphone_http(d, 1), -1);
    root.write("etc/tollgar/translate/translate_127.0.0.1:80.txt",
               "127.0.0.1:" + std::to_string(HttpServer::unused_port()) + "\n");
    EXPECT_EQ(tgbanner_aiphone_http(d, 1), -1);
    EXPECT_TRUE(logged("tgbanner_aiphone_http() SystemSocketConnect error "));
}

TEST_F(IpFunctions, SmallFunctions) {
    EXPECT_EQ(banner_port_number("/dev/ttyS2"), 2);
    EXPECT_EQ(banner_port_number("5"), 5);
    db_syspa_record()->external_tone1 = 3;
    db_syspa_record()->external_tone4 = 9;
    EXPECT_EQ(system_external_tone(4), 3);
    EXPECT_EQ(system_external_tone(7), 9);
    EXPECT_EQ(system_external_tone(8), 0);

    root.write("home/tollgar/log/.keep", "");
    banner_device_traffic_log(1, "RS IN 1                       ", "line one", 261);
    banner_device_traffic_log(0, "XML 1", "<a/>\n", 259);
    banner_device_traffic_log(0, "../../etc/x", "escape", 261);
    const std::string serial = root.read("home/tollgar/log/tgbanner.rs232.RS IN 1.log");
    EXPECT_EQ(serial, std::string(banner_current_dtsec_text()) + " DECOMMISSIONED: line one\n");
    EXPECT_EQ(root.read("home/tollgar/log/tgbanner.xml.XML 1.log").substr(12), "<a/>\n");
    EXPECT_TRUE(
        logged("banner_device_traffic_log() device id '../../etc/x' unfit for a file name"));

    root.write("etc/tollgar/tgbanner.sign.skip_normal_logging.HALL", "x");
    root.write("etc/tollgar/tgbanner.sign.skip_normal_logging.EMPTY", "");
    EXPECT_EQ(banner_skip_normal_logging("sign", "HALL    "), 1);
    EXPECT_EQ(banner_skip_normal_logging("sign", "EMPTY"), 0);
    EXPECT_EQ(banner_skip_normal_logging("sign", "OTHER"), 0);

    char name[17];
    string_copy_pad(db_syspa_record()->node_name, "DBHOST", 16);
    EXPECT_STREQ(banner_node_name_for(name, "server__bclient"), "DBHOST");
    EXPECT_STREQ(banner_node_name_for(name, "ROOM9"), "ROOM9");

    banner_sync_mode = 0;
    banner_set_sync_mode();
    EXPECT_EQ(banner_sync_mode, 1);
    banner_sync_mode = 0;
}

// A device takes its record's default message as stored; without the flag,
// or for a TNPP transmitter, it has none (an earlier one is emptied).
TEST_F(IpFunctions, DefaultMessageOfADeviceComesFromItsRecord) {
    struct Case {
        const char* kind;
        int flag;
        bool copied;
    } cases[] = {{"BETA-BRITE", 1, true},
                 {"VIRTL SIGN", 1, true},
                 {"BETA-BRITE", 0, false},
                 {"TNPP      ", 1, false}};
    int number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " flag " + std::to_string(c.flag));
        _hard rec = record(c.kind, "ROOM101", "LOBBY");
        devicetest::put(rec.msg_name_default, int(sizeof rec.msg_name_default),
                        "BIENVENUE \xC0 L'\xC9" "COLE");
        devicetest::put(rec.directory, int(sizeof rec.directory), "ACCUEIL");
        _hardware* d = add(rec, ++number);
        *db_hard_record() = rec;
        string_copy_max(d->default_message, "OLD", int(sizeof d->default_message));
        string_copy_max(d->default_directory, "OLD", int(sizeof d->default_directory));
        banner_device_default_message(d, c.flag);
        EXPECT_EQ(std::string(d->default_message),
                  c.copied ? std::string(rec.msg_name_default, 30) : "");
        EXPECT_EQ(std::string(d->default_directory),
                  c.copied ? std::string(rec.directory, 30) : "");
    }
    banner_device_default_message(nullptr, 1);  // no device: nothing to do
}

// The "TA" request reaches the node engine from "VA" with this program's
// process id. Tables the engine holds open stay open; tables the request
// opened it closes; a table that cannot be opened is a failure, not a request.
TEST_F(IpFunctions, TaRequestGoesToTheNodeEngineAndLeavesOpenTablesOpen) {
    EXPECT_EQ(banner_send_ta_request(), 0);
    EXPECT_NE(db_syspa_record(), nullptr);
    EXPECT_NE(db_wtc_record(), nullptr);

    db_wtc_close();
    db_syspa_close();
    EXPECT_EQ(banner_send_ta_request(), 0);
    EXPECT_EQ(db_syspa_record(), nullptr);
    EXPECT_EQ(db_wtc_record(), nullptr);

    enginetest::write_config("SYSPISAM /home/tollgar/database/syspisam\n");  // no work queue
    EXPECT_EQ(banner_send_ta_request(), -1);
    EXPECT_EQ(db_syspa_record(), nullptr);
    configure("");
    ASSERT_EQ(db_syspa_init(), 0);
    ASSERT_EQ(db_wtc_init(), 0);

    isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1000);
    EXPECT_EQ(banner_send_ta_request(), -1);
    isam_sqlite_inject_error_on("_WTC", 0, 0);

    const std::vector<_wtc> requests = queued("TA");
    ASSERT_EQ(requests.size(), 2u);
    for (const _wtc& w : requests) {
        EXPECT_EQ(std::string(w.dwc_msg_source, 2), "VA");
        EXPECT_EQ(std::string(w.dwc_msg_destin, 2), "BB");
        EXPECT_EQ(std::atol(w.dwc_pid), long(getpid()));
        EXPECT_EQ(w.dwc_record_num, 0);
        EXPECT_EQ(w.dwc_flag, 0);
    }
}

TEST_F(IpFunctions, ServerAddressAndServerName) {
    string_copy_pad(db_syspa_record()->node_name, "DBHOST", 16);
    char out[100];
    EXPECT_STREQ(BannerConfigureWinrshHost(out, int(sizeof out)), "DBHOST");
    configure("WINRSH_SERVER DBHOST\n");
    EXPECT_STREQ(BannerConfigureWinrshHost(out, int(sizeof out)), "DBHOST");
    configure("WINRSH_SERVER name 10.0.0.5\n");
    EXPECT_STREQ(BannerConfigureWinrshHost(out, int(sizeof out)), "10.0.0.5");
    configure("WINRSH_SERVER name\t10.0.0.6\n");
    EXPECT_STREQ(BannerConfigureWinrshHost(out, int(sizeof out)), "10.0.0.6");
    // A value of one word is the server's name, whatever the system record says.
    configure("WINRSH_SERVER tg-server.example\n");
    EXPECT_STREQ(BannerConfigureWinrshHost(out, int(sizeof out)), "tg-server.example");
    configure("WINRSH_SERVER name 10.0.0.5\t10.0.0.7 \n");
    EXPECT_STREQ(BannerConfigureWinrshHost(out, int(sizeof out)), "10.0.0.7");

    configure("SERVER  tg.example \n");
    EXPECT_EQ(BannerClientServerName(out, int(sizeof out)), 2);
    EXPECT_STREQ(out, "tg.example");
    root.write("home/tollgar/bin/.server.dns", "server.local\n");
    EXPECT_EQ(BannerClientServerName(out, int(sizeof out)), 1);
    EXPECT_STREQ(out, "server.local");

    EXPECT_EQ(find_manager_pin(out), 0);
    EXPECT_STREQ(out, "SYSADMIN  ");
}

// The first manager of this system in key order; the staff table's current
// record is kept.
TEST_F(IpFunctions, ManagerPinFromTheStaffTable) {
    configure("STAFISAM /home/tollgar/database/stafisam\n");
    ASSERT_EQ(db_staff_init(), 0);
    _staff* s = db_staff_record();
    auto add = [s](const char* code, const char* pin, const char* klass) {
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, code, 4);
        string_copy_pad(s->dsf_pin, pin, sizeof s->dsf_pin);
        string_copy_max(s->dsf_class, klass, sizeof s->dsf_class);
        std::memcpy(db_system_code, code, 4);
        db_staff_add();
        std::memcpy(db_system_code, "ABC", 4);
        return db_staff_getcur();
    };
    char out[11];
    EXPECT_EQ(find_manager_pin(out), 0);  // nobody yet
    EXPECT_STREQ(out, "SYSADMIN  ");
    add("ABB", "050", "MGR");  // another system's manager
    const int user = add("ABC", "100", "GUC");
    add("ABC", "300", "MGR");
    add("ABC", "200", "MGR");
    add("ABD", "150", "MGR");
    db_staff_setcur(user);
    EXPECT_EQ(find_manager_pin(out), 1);
    EXPECT_STREQ(out, "200       ");
    EXPECT_EQ(db_staff_getcur(), user);
    EXPECT_EQ(std::string(s->dsf_pin, 3), "100");
    db_staff_close();
}

TEST_F(IpFunctions, MainOrStandbyCheckIsAnswered) {
    _wtc& w = *db_wtc_record();
    std::memset(&w, 0, sizeof w);
    std::memcpy(w.res_id, "ABC", 4);
    std::memcpy(w.dwc_rec_type, "a1", 3);
    std::memcpy(w.dwc_msg_source, "SM", 3);
    std::memcpy(w.dwc_msg_destin, "BB", 3);
    std::memcpy(w.dwc_priority, "998", 4);
    w.dwc_flag = 1;
    w.dwc_return_pid = 4242;
    w.dwc_return_windows_pid = 17;
    ASSERT_GT(db_wtc_add(), 0);
    EXPECT_EQ(banner_server_check_main(1), 0);
    EXPECT_TRUE(logged("tgbanner WTC_CHECK_MAIN_SLAVE received main loop."));
    EXPECT_TRUE(queued("a1").empty());  // the request is gone
    const auto answers = queued("a2");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::string(answers[0].dwc_msg_source, 2), "BB");
    EXPECT_EQ(std::string(answers[0].dwc_msg_destin, 2), "SM");
    EXPECT_EQ(std::string(answers[0].dwc_pid), "      4242");
    EXPECT_EQ(std::string(answers[0].dwc_windows_pid), "        17");
    EXPECT_EQ(std::string(answers[0].dwc_priority, 3), "+++");
}

// The message-waiting lamp: the script runs only for a person whose work
// phone is a known extension, with every text an argument of its own, and
// the staff record current before stays current.
class MessageWaiting : public servertest::ServerEngineTest {
  protected:
    static int person(const char* pin, const char* phone) {
        _staff* s = db_staff_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, "ABC", 4);
        string_copy_pad(s->dsf_pin, pin, sizeof s->dsf_pin);
        string_copy_pad(s->dsf_work_phone, phone, sizeof s->dsf_work_phone);
        EXPECT_GT(db_staff_add(), 0);
        return db_staff_getcur();
    }
    static void extension(const char* number) {
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, "ABC", 4);
        l->dls_kind = LIST_EXTENSION;
        string_copy_pad(l->dls_name, number, sizeof l->dls_name);
        ASSERT_GT(db_list_add(), 0);
    }
};

TEST_F(MessageWaiting, LampScriptForAKnownExtensionOnly) {
    testsupport::RecordingSpawner spawner;
    extension("2001");
    person("NURSE;1", "2001");
    const int other = person("CLERK", "3003");  // not an extension
    db_staff_setcur(other);
    EXPECT_EQ(BannerSetMessageWaitingIndicator("NURSE;1    ", 1), db_staff_setcur(other));
    BannerSetMessageWaitingIndicator("CLERK", 1);
    BannerSetMessageWaitingIndicator("NOBODY", 0);
    BannerSetMessageWaitingIndicator(nullptr, 0);
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].argv,
              (std::vector<std::string>{platform::rooted("/home/tollgar/bin/tgset_mwi.sh"),
                                        "NURSE;1", "2001", "1", "0"}));
    EXPECT_EQ(db_staff_getcur(), other);
    EXPECT_EQ(std::string(db_staff_record()->dsf_pin, 5), "CLERK");
}

// The banner program's "-mwi" tool: the tables it reads are open for the
// call only.
TEST_F(MessageWaiting, ToolOpensTheTablesForTheCallOnly) {
    extension("2001");
    person("NURSE1", "2001");
    db_list_close();
    db_staff_close();
    testsupport::RecordingSpawner spawner;
    const char* values[] = {"NURSE1", "1"};
    banner_tool_mwi(values);
    EXPECT_EQ(db_staff_record(), nullptr);
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].argv[1], "NURSE1");
    EXPECT_EQ(starts[0].argv[3], "1");
    ASSERT_EQ(db_staff_init(), 0);
    ASSERT_EQ(db_list_init(), 0);
}

}  // namespace
