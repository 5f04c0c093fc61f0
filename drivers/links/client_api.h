// The sending side of the command API's line protocol: a command text for
// the suite's command interpreter, and optionally one file, handed to the
// API port (6530 by default) of the suite's server (server route) or of the
// desktop client of the current hardware record (device route).
//
// Every text goes with its terminating NUL. A file is announced with
// "RECEIVEFILE <size> <stamp> <path>\n" while its body is posted, in
// process through libcurl, to the server's upload script; the command text
// follows unless the server refused the file (a reply starting with "3").
#pragma once

// 1 when the command text was sent and an answer came back, else 0 (also
// when the server refused the file, whose command is then not sent: the
// caller keeps the file and tries the two again). `log` switches on the
// connection log lines; `file` is a path or null.
int HardwareSendInformationToClientAPI(const char* command, int log, int server_route,
                                       const char* file);
// The server route for a thread other than the banner thread, which must not
// touch the tables: the hardware record's node name (`client`, for log
// lines) and the system record's node name, copied beforehand; no log lines.
int ClientAPISendToServer(const char* client, const char* system_node, const char* command,
                          const char* file);
// An address that the server route uses instead of the configured one while
// it holds text (the banner program's test option); null or "" clears it.
void ClientAPISetServerAddress(const char* address);
// The "-test_daily_ppt" option: sends the daily-presentation command of a
// PIN, folder and message name over the server route (to `address` when it
// holds text); 1 sent, 0 not.
int ClientAPIDailyPresentation(const char* pin, const char* folder, const char* message,
                               const char* address);
