// The lost-server notices of this node's signs, one per sign family row, as
// the server sends them (node command "CS"); node_sync.h shows them when the
// link to the server is lost, each row's text through the row's own step.
// They live as long as the device list.
//
// The server sends one "CS" for the first sign of each notice class on the
// node (LostNoticeClass, devices/type_predicates.h), carrying that sign's
// kind code: the text is the notice of every family row whose kinds are of
// that class, however many rows share the class. The engine keeps no list of
// families: the classes are the one list tgserver, its engine and the node
// share, the rows are the drivers'. A row's text is kept by the row's kind
// predicate, which a new registration of the same rows keeps.
//
// Threads: the banner thread only (the node's work in tgsign). The texts are
// process-wide plain globals without a lock.
#pragma once

struct SignFamily;

// The node command "CS": keeps `text` (at most 5999 characters) as the
// notice of every registered family row that takes a kind of the class of
// device kind `kind`. A row that already has a text keeps it. The class, or
// -1 for a kind of no class (nothing kept).
int banner_keep_lost_connection_text(int kind, const char* text);
// The notice kept for the family row; null until the server sent one.
const char* banner_lost_connection_text(const SignFamily* family);
// Keeps a copy of the text for the family row in place of its own (null or
// empty forgets it).
void banner_set_lost_connection_text(const SignFamily* family, const char* text);
// Frees them all (with the device list).
void banner_free_lost_connection_texts();
