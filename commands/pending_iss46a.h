// Temporary stand-ins for routines of the server command engine that other
// work builds at the same time (the substitution of one variable into the
// message text), with a small control so that tests can see them called. Each is
// removed when its module lands.
#pragma once

#include <string>
#include <vector>

struct _hardware;

struct PendingIss46a {
    std::vector<std::string> calls;  // "<routine> <arguments>" per call, in order
};
PendingIss46a& pending_iss46a();
void pending_iss46a_reset();

// Puts the value into the current message's text at the variable's place:
// 1 when the name was found in the text, else 0.
int BannerSubstituteTextVariable(const char* value, const char* name);
