// serve's hold on its database: the serve that holds a database file named
// to a serve that is refused it, and the file taken over under the lock.
//
// The lock itself is DatabaseLock (file_lock.h): one serve per database
// file, whatever path names it. A refused serve names the holder by the
// note in its lock file: the one beside the path it was given, else the one
// the file names as its holder's (the holder's path may be another: a
// symlink, a hard link), else the holder's pid. The holder writes that it
// holds the file into the file itself when it takes it over.
//
// Threads: serve's main thread.
#pragma once

#include <string>

#include "server/database_file.h"

class ServerStore;

// The refusal of a second serve on the database, naming the serve that
// holds it: "FILE is served already by tgserver pid N listening on ADDR:PORT
// (as PATH); one serve per database: stop that one first".
std::string serve_refusal(const std::string& db);

// Under serve's lock: the rows of who is connected go (an earlier serve's)
// and the file names this process as its serve, with the path it was given
// and the lock file beside it (ServerStore::take_over). The fault of a
// failed write.
DatabaseFault serve_take_over(ServerStore& store, const std::string& db);
