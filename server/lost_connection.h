// The lost-connection notice of a node's sync: the "CS" records that give
// the node the text its signs show when it loses the server.
//
// Kept apart from the session code so that the sync's other records can
// change without touching it; the server command engine's own sync will take
// its place.
#pragma once

#include <string>
#include <vector>

#include "database/records/wtc_record.h"
#include "server/store.h"

// The text a node's signs show when the link is lost, until the server's
// "CLIENT LOST SERVER CONNECTION " message record provides it.
inline constexpr const char* kServerLostConnectionText = "Connection to the server lost";

// One "CS" for the first device of each sign class of the node (BetaBrite,
// Alpha, ticker display, Phoenix, Phoenix 5010, the other text signs and the
// RCD signs, in that order: LostNoticeClass), when "LOST_CONNECTION_NOTIFY" of the configuration file is
// non-zero; none otherwise. Addressed like the sync's other records: the
// caller stamps the session's ids and node name.
std::vector<_wtc> server_lost_connection_records(const std::vector<ServerDevice>& devices);
