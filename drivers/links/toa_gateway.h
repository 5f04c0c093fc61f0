// The TOA gateway monitor: on a workstation that hosts the TOA N-8000 SIP
// gateway instead of an active desktop client, watch the gateway's numbered
// configuration files ("001.cfg" to "199.cfg" in its data folder), hand every
// changed file to the command tool with "-f", and keep the gateway program
// running. Entered from the client's automatic-start check, where it is
// registered as the gateway-monitor hook; it blocks its caller while the data
// folder exists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The state of one monitor run; the checks are replaceable for tests.
struct toa_gateway_state {
    std::int64_t modified[200] = {};        // last modification time per file number, 0 not seen
    std::function<bool()> gateway_running;  // null: a process of the program's name runs
    std::function<void()> stop_gateway;     // null: end the program's processes of this user
    bool restart_wanted = false;
};

// One pass: hands on changed files, then starts the gateway when it does not
// run or was told of a change. The number of files handed on.
int TOAGatewayMonitorPass(toa_gateway_state& state);
// 0 when the mode ends: the skip file exists, or the data folder is absent or gone.
int TOAGatewayMonitor();
// The folder, skip file and programs, from the configuration keys TOA_DATA_FOLDER,
// TOA_SKIP_FILE, TOA_GATEWAY_PROGRAM and QUENAT_PROGRAM (native, rooted paths).
std::string toa_data_folder();
std::string toa_skip_file();
std::string toa_gateway_program();
std::string toa_command_tool();
