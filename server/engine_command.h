// The library's server command engine as a command of tgserver ("engine"),
// and the library's tables opened on the database as the engine opens them,
// for the operator's commands that work through them.
#pragma once

#include <functional>
#include <string>

int tgserver_engine_command(int argc, char** argv);
// Runs body with the library's tables open on the database (as the engine
// opens them); its result, or 1 (with a line on stderr) when they cannot be.
int tgserver_with_library_tables(const std::string& db, const std::function<int()>& body);

// Creates every table of the library in the database file (those missing),
// so that the engine's start changes no schema while the server serves: a
// schema change makes the other connections prepare their statements again
// and can fail their requests. False with a reason.
bool tgserver_prepare_engine_tables(const std::string& db, std::string* error);
