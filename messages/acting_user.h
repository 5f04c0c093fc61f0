// The acting user: who the host program (the server's editors and command
// engine) is working for. The host sets these texts; nothing in the library
// writes them, and while they are empty every test made with them sees a user
// with an empty PIN and no organisation, department or group. The list look-
// ups for a user, the list rights test and the "#active_..." entries of
// distribution lists read them.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command. The acting user is one process-wide plain global without a lock, set
// by the host program before it edits or launches.
#pragma once

struct acting_user_state {
    char pin[11];           // the acting PIN, blank-padded to 10
    char organisation[31];  // compared with an organisation's second list
    char active_org[31];    // what "#active_org" stands for
    char active_dept[16];   // what "#active_dept" stands for
    char active_group[31];  // what "#active_group" stands for
};

extern acting_user_state acting_user;
