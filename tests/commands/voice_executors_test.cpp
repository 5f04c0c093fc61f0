// The voice-recording and gateway-status executors through the command loop:
// a recorded message launched through "BN", a report about an unreadable
// message removed (not read again on every pass), "VD" without audio, and the
// gateway alerts raised and cleared per holder.
#include <cstring>
#include <string>

#include "commands/executors/voice_executors.h"
#include "database/tables/messages/bann.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

class VoiceExecutors : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        voice_executors_reset();
    }
    long command(const char* code, long record, int flag, int operation = 0, long hard = 0) {
        const long r = queue(code, "VA", record);
        db_wtc_setcur(int(r));
        _wtc* w = db_wtc_record();
        w->dwc_flag = flag;
        w->dwc_operation = uint8_t(operation);
        w->dwc_hard_recno = int32_t(hard);
        db_wtc_write();
        return r;
    }
    // The system alerts raised, and the clears that follow a device's
    // recovery (one each time a device in trouble works again).
    size_t alerts() { return system_alerts(false); }
    size_t clears() { return system_alerts(true); }
    size_t system_alerts(bool clear) {
        size_t n = 0;
        for (const _wtc& w : queued("sA"))
            if ((std::strncmp(w.dwc_msg_buffer, "SYSTEM ALERT CLEAR", 18) == 0) == clear) ++n;
        return n;
    }
};

TEST_F(VoiceExecutors, RecordedMessagesLaunchThroughNewMessage) {
    for (const char* code : {"RV", "VD"}) {
        const long m = file_message(code, [](_bann& b) { std::memcpy(b.dbn_kind, "LF", 3); });
        const long c = command(code, m, 1);
        check_banner_commands();
        EXPECT_FALSE(exists(c)) << code;
        EXPECT_TRUE(enginetest::logged(std::string("New Message: dir='ALERTS' msg='") + code + "'"))
            << code;
        EXPECT_TRUE(answers("BP", "VA").empty()) << code;  // nobody waits for it
    }
}

TEST_F(VoiceExecutors, UnreadableMessageIsRemovedNotReadForEver) {
    for (const char* code : {"RV", "VD"}) {
        const long c = command(code, 9999, 1);
        check_banner_commands();
        EXPECT_FALSE(exists(c)) << code;
        EXPECT_TRUE(enginetest::logged("setcur ERROR. message record 9999 cannot be read")) << code;
    }
}

TEST_F(VoiceExecutors, NoAudioDeletesCommandAndMessage) {
    const long m = file_message("SILENT", [](_bann& b) { std::memcpy(b.dbn_kind, "LF", 3); });
    const long c = command("VD", m, 0);
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    EXPECT_LE(db_bann_setcur(int(m)), 0);
    EXPECT_TRUE(enginetest::logged("deleting message as no audio recorded"));
}

TEST_F(VoiceExecutors, GatewayAlertsPerHolder) {
    const long gw = hardware("SNPP      ", "PAGER GATEWAY", [](_hard&) {});
    // WCTP: a second failure within the interval is held back; a success
    // between two failures lets the second through.
    command("vs", 0, 1, 2, gw);
    command("vs", 0, 1, 2, gw);
    check_banner_commands();
    EXPECT_EQ(alerts(), 1u);
    command("vs", 0, 0, 2, gw);
    command("ss", 0, 1, 2, gw);
    check_banner_commands();
    EXPECT_EQ(alerts(), 2u);
    // Mobile app: its own holder, untouched by the WCTP state.
    command("vs", 0, 1, 3, gw);
    check_banner_commands();
    EXPECT_EQ(alerts(), 3u);
    // Vocera: every failure alerts.
    command("vs", 0, 1, 4, gw);
    command("vs", 0, 1, 4, gw);
    check_banner_commands();
    EXPECT_EQ(alerts(), 5u);
    // Twitter: -1 raises, 0 clears, -1 raises again; an unreadable gateway
    // record raises nothing.
    command("Ts", 0, -1, 0, gw);
    command("Ts", 0, 0, 0, gw);
    command("Ts", 0, -1, 0, gw);
    command("Ts", 0, -1, 0, 9999);
    check_banner_commands();
    EXPECT_EQ(alerts(), 7u);
    // The WCTP success and the Twitter clear each told the server the
    // gateway works again.
    EXPECT_EQ(clears(), 2u);
    EXPECT_TRUE(enginetest::logged("execute_twitter_page_status() error setting hardware currency"));
    EXPECT_TRUE(queued("vs").empty());
    EXPECT_TRUE(queued("Ts").empty());
}

TEST_F(VoiceExecutors, TemperatureWarningLaunchesItsSystemMessage) {
    file_message("SYSTEM ALERT TEMPERATURE", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        devicetest::put(b.dbn_directory, 31, "SYSTEM.DEFAULT");
    });
    const long c = queue("Tw", "BM");
    db_wtc_setcur(int(c));
    devicetest::put(db_wtc_record()->dwc_return_node, 16, "NODE7");
    db_wtc_write();
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    EXPECT_TRUE(enginetest::logged("execute_temperature_warning for nodename NODE7."));
    // The loop carried the launch request out: an instance of the message
    // waits for its delivery ("BN").
    const std::vector<_wtc> bn = queued("BN");
    ASSERT_EQ(bn.size(), 1u);
    ASSERT_GT(db_bann_setcur(bn[0].dwc_record_num), 0);
    EXPECT_EQ(std::string(db_bann_record()->dbn_name, 24), "SYSTEM ALERT TEMPERATURE");
    EXPECT_TRUE(queued("LL").empty());
}

}  // namespace
}  // namespace commandstest
