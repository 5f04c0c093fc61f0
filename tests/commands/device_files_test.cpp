// Voice-evacuation files announced to the active fire panels that are in
// service, the media player's menu answer, and "Ms" through the loop.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/voice/device_files.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/server_message_fields.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

class DeviceFiles : public CommandsTest {};

TEST_F(DeviceFiles, VoiceEvacFileGoesToActivePanelsInService) {
    _hardware* on = device("MMFIRE    ", "PANEL1");
    _hardware* off = device("MMFIRE    ", "PANEL2", [](_hard& h) { h.decommissioned = 1; });
    device("MMFIRE    ", "PANEL3");  // its client is not active
    for (_hardware* d : {on, off}) {
        d->client_connected = 1;
        d->client_pid = 4321;
    }
    BannerSendVoiceEvacFile("evac1.wav");
    auto md = queued("md");
    ASSERT_EQ(md.size(), 1u);
    EXPECT_EQ(md[0].dwc_flag, 46);
    EXPECT_STREQ(md[0].dwc_data, "-1");
    EXPECT_STREQ(md[0].dwc_msg_buffer, "/home/tollgar/public_html/voice_evac/evac1.wav");
    EXPECT_EQ(std::string(md[0].dwc_node_name, 7), "ROOM101");

    std::filesystem::create_directories(platform::rooted("/home/tollgar/public_html/voice_evac"));
    std::ofstream(platform::rooted("/home/tollgar/public_html/voice_evac/evac2.wav")) << "RIFF1234";
    BannerSendVoiceEvacFile("evac2.wav");
    md = queued("md");
    ASSERT_EQ(md.size(), 2u);
    EXPECT_STREQ(md[1].dwc_data, "8");
}

// Without the menu message the answer is the local web address alone, and
// the request is gone.
TEST_F(DeviceFiles, MenuRequestIsAnsweredAndRemoved) {
    _hardware* player = device("MMPCMOBILE", "PLAYER");
    const long c = queue("ms", "NS");
    db_wtc_setcur(int(c));
    db_wtc_record()->dwc_return_pid = 555;
    db_wtc_record()->dwc_hard_recno = player->record_number;
    db_wtc_write();
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    const auto ms = answers("ms", "NS");
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_STREQ(ms[0].dwc_msg_buffer, "http://127.0.0.1");
    EXPECT_EQ(std::string(ms[0].dwc_pid, 10), "       555");
}

// "Ms" through the loop: the message named by dwc_parent_recno has its
// recording stopped (the server's node is asked, no control unit shows it).
TEST_F(DeviceFiles, StopRecordingRequestThroughTheLoop) {
    const long m = file_message("RECORDING");
    const long c = queue("Ms", "BB");
    db_wtc_setcur(int(c));
    db_wtc_record()->dwc_parent_recno = int32_t(m);
    db_wtc_write();
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    ASSERT_GT(db_bann_setcur(int(m)), 0);
    EXPECT_EQ(bann_field(&_bann::dbn_call_mode) & 0x20, 0x20);
    EXPECT_TRUE(enginetest::logged("Request stop recording for dir=ALERTS msg=RECORDING."));
}

}  // namespace
}  // namespace commandstest
