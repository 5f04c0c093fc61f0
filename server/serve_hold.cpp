// serve's hold on its database (see serve_hold.h).
#include "server/serve_hold.h"

#include <unistd.h>

#include <filesystem>

#include "server/file_lock.h"
#include "server/store.h"

namespace {

// The path as the holder's row keeps it: whole, so that a refused serve
// started in another folder finds the holder's lock file.
std::string whole_path(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    return ec ? path : whole.lexically_normal().string();
}

// The note in a lock file a process holds; empty when it is not held or
// holds none.
std::string held_note(const std::string& lock_file) {
    return !lock_file.empty() && lock_file_held(lock_file) ? lock_file_note(lock_file) : "";
}

}  // namespace

std::string serve_refusal(const std::string& db) {
    std::string holder = held_note(database_lock_file(db, DatabaseRole::serve));
    if (holder.empty()) {
        // Under another name, or its lock file removed: the file names its
        // holder (read as it stands: nothing is made beside the path).
        DatabaseServeHolder row;
        if (database_serve_holder(db, &row)) {
            holder = held_note(row.lock_file);
            if (holder.empty() && row.pid > 0) holder = "pid " + std::to_string(row.pid);
            if (!holder.empty() && !row.db.empty() && row.db != whole_path(db))
                holder += " (as " + row.db + ")";
        }
    }
    return db + " is served already" +
           (holder.empty() ? " by another tgserver" : " by tgserver " + holder) +
           "; one serve per database: stop that one first";
}

DatabaseFault serve_take_over(ServerStore& store, const std::string& db) {
    ServerStore::ServeHolder me;
    me.pid = long(getpid());
    me.db = whole_path(db);
    me.lock_file = whole_path(database_lock_file(db, DatabaseRole::serve));
    return store.take_over(me);
}
