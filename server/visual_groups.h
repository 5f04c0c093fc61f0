// The visual groups a desktop node announces when it connects: the text
// after " ~VISUALGROUPS " (its VISUALGROUPS setting) or " ~SIGNGROUPS " (its
// group file) at the end of its identification, a comma-separated list of
// sign groups. The server keeps them as memberships of the node's devices
// (sign records), as the suite's server does, so messages for those groups
// reach them; `tgserver nodes` lists them.
#pragma once

#include <string>

class ServerStore;

// The announced list of an identification text, trailing white space cut;
// empty when it announces none.
std::string server_announced_groups(const char* identification);

// Stores the announced groups for the node's devices that have none yet and
// logs what was added; nothing without an announcement.
void server_register_announced_groups(ServerStore& store, long session, const std::string& node,
                                      const char* identification);
