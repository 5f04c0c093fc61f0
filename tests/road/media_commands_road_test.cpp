// The road of the node commands from tgserver to a node's devices: the
// operator queues each with "tgserver send --code XX" for node DESK1, whose
// engine runs on its banner thread here with the real drivers. A contact
// output board on a pty switches for "RT" and "RC" (the latter answering
// "RR" to the server when asked), a media player downloads its presentation
// from a loopback HTTP server, a driver package request starts its script
// with the text as one argument (seen by the recording spawner), and a file
// dropped into a file-monitor device's folder reaches a fake command-API
// endpoint and is deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "engine/media/drop_folders.h"
#include "engine/media/multimedia_command.h"
#include "engine/node/node_loop.h"
#include "engine/state/device_drivers.h"
#include "foundation/config.h"
#include "platform/paths.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_api_server.h"
#include "tests/support/http_server.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_spawner.h"

namespace {

using testsupport::ApiAnswer;
using testsupport::HttpReply;

class MediaCommandsRoad : public roadtest::NodeRoad {
  protected:
    void SetUp() override {
        NodeRoad::SetUp();
        multimedia_reset();
        drop_folders_reset(false, nullptr);
    }
    // The server's web folder is the loopback HTTP server (its host and
    // port); the command API's endpoint takes the address alone.
    void configure(const std::string& server) {
        enginetest::write_config("COM1_DEVICE " + line_.port_path() + "\nWINRSH_SERVER x " +
                                 server + "\nDRAG_DROP_FOLDER " + root.file("drops") +
                                 "\nAPI_PORT " + std::to_string(api_.port()) +
                                 "\nCLIENT_API_UPLOAD_PORT " + std::to_string(web_.port()) + "\n");
    }
    void TearDown() override {
        stop_node();
        // The contact board made the node loop poll contacts; later tests
        // of this program start from a fresh loop.
        node_loop_state = NodeLoopState{};
        drop_folders_reset(false, nullptr);
        NodeRoad::TearDown();
    }
    void start() { serve_and_sync(); }
    std::string home() {
        char h[200] = {};
        get_home_directory(h, sizeof h);
        return h;
    }

    testsupport::PtyPair line_;
    testsupport::HttpServer web_{[](const std::string& target) {
        if (target == "/~tollgar/multimedia/show.ppt") return HttpReply::make(200, "SLIDES");
        return HttpReply::make(200, "stored");
    }};
    testsupport::FakeApiServer api_{"200 TALVIK API",
                                    [](const std::string&) { return ApiAnswer{{"OK"}}; }};
    testsupport::RecordingSpawner spawner_;
};

TEST_F(MediaCommandsRoad, CommandsFromTheServerReachTheNodesDevices) {
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "WIRED CC O", "--set",
          "dhc_comm_port=00", "--set", "dhc_atch_dev_adr=1", "--set", "dhc_deviceid=DOOR"});
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "MMPCMOBILE", "--set",
          "dhc_deviceid=PLAYER1"});
    configure(web_.host());
    start();

    // "RT" switches the board's output on.
    line_.device_read();
    tool({"send", "--db", db_, "--code", "RT", "--device", "DOOR", "--set", "dwc_flag=1"});
    std::string frames;
    ASSERT_TRUE(testsupport::eventually([&] {
        frames += line_.device_read();
        return frames.find(std::string("!IO\x01\x01")) != std::string::npos;
    })) << frames;

    // "RC" with expect-return answers "RR" to the process that asked.
    tool({"send", "--db", db_, "--code", "RC", "--device", "DOOR", "--set", "dwc_flag=0", "--set",
          "dwc_expect_return=1", "--set", "dwc_msg_source=SM"});
    ASSERT_TRUE(testsupport::eventually([&] {
        return server_.log().find("RR from BB to SM for the server's node") != std::string::npos;
    })) << server_.log();

    // A presentation the player lacks is downloaded from the server's folder.
    tool({"send", "--db", db_, "--code", "VM", "--device", "PLAYER1", "--text", "uploads/show.ppt",
          "--set", "dwc_flag=2", "--set", "dwc_data=6"});
    ASSERT_TRUE(testsupport::eventually([&] {
        for (const std::string& t : web_.targets())
            if (t == "/~tollgar/multimedia/show.ppt") return true;
        return false;
    }));
    ASSERT_TRUE(testsupport::eventually([&] {
        std::error_code ec;
        return std::filesystem::file_size(platform::rooted(home() + "/MULTIMEDIA/show.ppt"), ec) ==
               6;
    }));

    // A driver package request: its text is one argument of the script.
    const std::string hostile = "pkg; reboot & $(id) ../../x 'q'";
    tool({"send", "--db", db_, "--code", "sR", "--node", "DESK1", "--text", hostile});
    const std::string script = platform::rooted("/home/tollgar/bin/tgdrivers.sh");
    ASSERT_TRUE(testsupport::eventually([&] {
        for (const auto& s : spawner_.starts())
            if (s.argv == std::vector<std::string>{script, "-sync_package_reboot", hostile})
                return true;
        return false;
    }));
}

// A picture dropped into the file monitor's folder goes to the API with the
// device's command and is deleted.
TEST_F(MediaCommandsRoad, ADroppedFileReachesTheCommandAPI) {
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "FILE MONTR", "--set",
          "dhc_deviceid=DROP1", "--set", "dhc_device_owner=1234", "--set", "dhc_directory=LOBBY",
          "--set", "dhc_msg_name_default=SHOW PICTURE", "--set", "dhc_epage=pictures"});
    configure("127.0.0.1");
    start();
    const std::string dropped = root.file("drops/pictures/notes.txt");
    ASSERT_TRUE(testsupport::eventually([] { return drop_folder_path(0)[0] != 0; }));
    root.write("drops/pictures/notes.txt", "hello");
    ASSERT_TRUE(testsupport::eventually([&] { return !std::filesystem::exists(dropped); }));
    EXPECT_EQ(api_.received(),
              std::string("QUENAT_PIN=1234\nSENDTO=1234\nDIRECTORY=LOBBY\nMESSAGENAME=SHOW "
                          "PICTURE\nSEND\nQUIT\n") +
                  '\0');
}

}  // namespace
