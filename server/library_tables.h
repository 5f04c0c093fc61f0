// The library's tables opened on the server's database as the server command
// engine opens them: for the engine itself and for the operator's commands
// that write through the library's table modules (init, message add,
// launch, list add, the default rules of a device), so that what they write
// is what the engine reads as its own.
#pragma once

#include <functional>
#include <string>

#include "server/database_file.h"

struct isam_table;

// Creates every table of the library in the database file (those missing),
// so that the engine's start changes no schema while the server serves: a
// schema change makes the other connections prepare their statements again
// and can fail their requests. A table is tried again only while another
// program holds the file's lock, and not once stop (when given) says so.
// False with a reason (the file's fault in its one wording).
bool tgserver_prepare_engine_tables(const std::string& db, std::string* error,
                                    const std::function<bool()>& stop = {});

// This process made the node that keeps the tables ("TGSERVER") on the
// database: the table modules find every table there through a private
// configuration file (removed when the object goes), the server's node file
// lies beside the database, and the link and the scrambler are set up as the
// engine has them.
class LibraryTablesSetup {
  public:
    LibraryTablesSetup() = default;
    ~LibraryTablesSetup();
    LibraryTablesSetup(const LibraryTablesSetup&) = delete;
    LibraryTablesSetup& operator=(const LibraryTablesSetup&) = delete;

    // False with a reason when the database is missing or the configuration
    // cannot be written.
    bool prepare(const std::string& db, std::string* error);
    // The fault of the file that made prepare fail (none for another cause).
    DatabaseFault fault() const { return fault_; }

  private:
    std::string config_path_;
    DatabaseFault fault_ = DatabaseFault::none;
};

// The message and stream archives live in tables of their own that the
// table modules are handed when the tables are local; open while the object
// lives.
class LibraryArchives {
  public:
    LibraryArchives();
    ~LibraryArchives();
    LibraryArchives(const LibraryArchives&) = delete;
    LibraryArchives& operator=(const LibraryArchives&) = delete;

  private:
    isam_table* bann_ = nullptr;
    isam_table* forw_ = nullptr;
};

// The store's records carry no system code; nor do this process's requests.
void tgserver_no_system_code();

// Runs body with the library's tables open on the database (as the engine
// opens them); its result, or 1 (with a line on stderr) when they cannot be.
int tgserver_with_library_tables(const std::string& db, const std::function<int()>& body);
