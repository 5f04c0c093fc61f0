// One HTTP GET to a network device, through libcurl, on its own connection.
//
// The speaker signs and contact modules of this library take plain GET
// requests whose targets the drivers build byte by byte; this module sends
// such a target to "http://address:port" unchanged (no dot-segment
// rewriting, no proxy, no redirects), waits at most 5 s for the connection
// and 5 s for the reply, and hands back the status line, headers and body as
// one text, cut at the caller's limit, and the reply's status apart. Log
// lines that show a request go through device_http_masked so that a
// "password=" value never reaches a log.
#pragma once

#include <string>

namespace devicehttp {

struct Result {
    bool connected = false;  // the device took the connection
    bool answered = false;   // some reply came back
    std::string reply;       // status line, headers and body, at most the limit
    std::string error;       // libcurl's text when not connected or not answered
    int status = 0;          // the reply's HTTP status; 0 when none was read

    // The device answered with a status that says it did not do what was
    // asked (a wrong password, a fault of its own): 300 and above.
    bool refused() const { return status >= 300; }
};

// GET `target` (starting with "/") from address:port; reply cut at `limit` bytes.
Result get(const std::string& address, const std::string& port, const std::string& target,
           size_t limit);
// Writes the request for `target` on a new connection and closes it at once,
// reading nothing: true when the request went.
bool send_only(const std::string& address, const std::string& port, const std::string& target);

// The text with the value of every "password=" replaced by "****".
std::string masked(const std::string& text);

}  // namespace devicehttp
