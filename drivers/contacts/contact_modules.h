// Avigilon access-control doors and contacts (through the suite's script
// "tgacm.sh") and Moxa ioLogik I/O modules (through their REST interface, or
// the script "adcmoxa.sh"): one write of a contact, or one read of the
// unit's state.
//
// The scripts get argument vectors, never a shell line, and write their
// answer into a private file made for the call and removed after it. The
// answer parsers take plain texts so that tests and fuzzers can feed them.
// The engine reaches the commands only through its driver table (drivers.cpp
// registers them).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The script mode, read once, is a
// process-wide plain global without a lock.
#pragma once

#include <string>

struct _hardware;

// operation 2 writes the contact, 1 reads the door status: 1 when a status
// was read, 0 for a device without a door reference, else -1. found, when
// given, is set to 1 when the answer names the door.
int BannerAvigilonCommand(int operation, _hardware* device, int state, int* found);
// operation 2 writes the output, 1 reads the inputs: 1 on an accepted
// answer, else -1. A read sets states[i] (0 or 1) for the input indexes the
// answer names, i below the states size.
int BannerMoxaCommand(int operation, _hardware* device, int state, int* found, int* states,
                      int states_size);

// 1 when Moxa modules are driven through the script (decided once per run;
// moxa_script_mode_reset reads the flag files again).
int moxa_script_mode();
void moxa_script_mode_reset();
// The REST request of a Moxa write (state 0/1) or read (operation 1).
std::string moxa_rest_request(const _hardware* device, int operation, int state);
// The Moxa answer check: 1 accepted ("{" and "}", or "200 OK"; an HTTP reply
// only with a 2xx status), and for a read the input states it names; else -1.
int moxa_parse_answer(const char* answer, int read, int* states, int states_size);
// The Avigilon answer check: 1 a status, -1 otherwise; found when it names the door.
int avigilon_parse_answer(const char* answer, const char* door, int status, int* found,
                          const char* device_id);
