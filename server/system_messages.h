// The system messages a new database starts with: every message of
// "SYSTEM.DEFAULT" that the server's code raises as an alert, so that no
// alert is lost for want of its message (server/README.md lists them, and
// the messages the code looks up that init leaves out).
#pragma once

#include <string>
#include <vector>

struct SystemMessage {
    std::string name;        // as the code looks it up (at most 30 characters)
    std::string text;        // what a sign shows when it is launched
    std::string sign_group;  // empty: shown on no sign
};

// In the order init writes them: the server's own alerts, the alerts of the
// paging gateways and the other executors, the lost-connection notices, then
// the device alerts of every device kind that has one.
std::vector<SystemMessage> system_messages();
