// Instance record preparation: turning the current message record into a
// launched instance ready to be added, the routing of a recipient to the top
// of the supervisor chain, the sign-group placeholder that stands for the
// person's location, the acting PIN, and the system message that announces
// a change or cancellation of call forwarding.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock.
#pragma once

// Turns the current message record into a new instance (kind "ZX" unless a
// template kind, NOTACTIVE, launched now by the PIN or "SYSADMIN"); 0.
int BannerPrepareInstanceRecord(long stream, const char* pin);
// The recipient becomes the top of its supervisor chain when the message
// asks for it; with write set the record is rewritten.
void BannerRouteToTopSupervisor(int write);
// 1 when the PIN's top supervisor was found (and, unless find_only, made the
// recipient, responder and "#pin"; with set_destination also "#destin").
int StaffRouteToTopSupervisor(const char* pin, int set_destination, int find_only);
// 1 when the text was the placeholder "LOCATION OF PERSON IN MESSAGE " and the
// person (the PIN, else "#pin") was found: the location became the sign group
// and "#destin".
int VariableResolvePersonLocation(const char* text, const char* pin);
// The acting PIN of the current message, blank-padded.
void BannerSetActionPin(const char* pin);
// Launches "FORWARDING CHANGE" (or "FORWARDING CANCEL" when from and to are
// equal) of "SYSTEM.DEFAULT" with the three people as variables.
void lm_system_log_change_forwarding(const char* from, const char* to, const char* by);
