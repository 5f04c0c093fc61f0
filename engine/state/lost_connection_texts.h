// The lost-connection texts of this node's signs, one per sign family, as the
// server sends them (node command "CS"); node_sync.h shows them when the link
// to the server is lost. They live as long as the device list.
//
// Threads: the banner thread only (the node's work in tgsign). The texts are
// process-wide plain globals without a lock.
#pragma once

// Lost-connection texts, one per sign family; null until the server sets one.
enum LostConnectionFamily {
    kLostBetaBrite,
    kLostAlpha,
    kLostProliteHX,
    kLostRcd,
    kLostPhoenix,
    kLostPhoenix5010,
    kLostColorCell,
    kLostTicker,
    kLostUnused,
    kLostFamilyCount
};
// Keeps a copy of the text for the family (null or empty forgets it).
void banner_set_lost_connection_text(int family, const char* text);
const char* banner_lost_connection_text(int family);
// Frees them all (with the device list).
void banner_free_lost_connection_texts();
// The node command "CS": keeps `text` as the lost-connection text of the sign
// family of device kind `kind` (BetaBrite, Alpha, ticker display, Phoenix,
// Phoenix 5010 or Color Cell, tested in that order). A family that already
// has a text keeps it. The family, or -1 for a kind of no such family.
int banner_keep_lost_connection_text(int kind, const char* text);
