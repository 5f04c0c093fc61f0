// The server's tables, in one SQLite file.
//
// The system-parameter, hardware and work-queue tables go through the
// library's table engine (isam_*), so they hold exactly the records the
// protocol carries. The server's own lists (known nodes, connected sessions)
// live in plain SQL tables of the same file, on a second connection.
//
// The engine keeps one connection per process and is not thread-safe: every
// call of the store takes its one mutex. The operator's commands run in
// other processes on the same file; SQLite's WAL mode lets them write while
// the server reads, and a write that meets the other process's write lock is
// retried for a few seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/records/hardware_record.h"
#include "database/records/syspa_record.h"
#include "database/records/wtc_record.h"
#include "server/database_file.h"

// A node name fit for the tables, for paths and for command lines: 1 to 15
// characters of letters, digits, '-', '_' and '.', without ".." and not
// beginning with '-'.
bool server_node_name_valid(const std::string& name);
// The node name as it stands in a record: blank-padded to 15 and a NUL.
void server_pad_name(char out[16], const std::string& name);
// A padded record text without its trailing blanks: field_text, under the
// name the older server code calls.
std::string server_trim(const char* field, size_t width);
// A record as it is queued: stamped with the time unless it carries one.
void server_stamp_queued(_wtc& rec);

// A work-queue record held while it waits for its commit (or for the
// answer that echoes it): its bytes without the zero bytes that end it,
// which are most of a record (the unused room of its 6,000-byte text). A sync
// storm holds ten thousand nodes' records at once: whole, they were 60 MB of
// fresh memory, and their allocation and first touch a fifth of the loop's
// time. Unpacked, a record is byte for byte the one packed.
class PackedRecord {
  public:
    PackedRecord() = default;
    explicit PackedRecord(const _wtc& rec);
    void unpack(_wtc* out) const;
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }

  private:
    std::string bytes_;
};

// Records read whole by queued_since, by record number, for the deliveries
// that follow (see next_for). Packed as PackedRecord packs one, end to end
// in blocks of a megabyte: a fan-out's ten thousand copies were as many
// allocations (and map nodes), and one growing buffer would copy itself at
// each doubling. clear keeps a few blocks, already touched, for the next look.
class ServerRecordCopies {
  public:
    // Keeps the record's bytes. Numbers come in rising order; one that does
    // not is passed over.
    void keep(long recno, const _wtc& rec);
    // The copy of the record, unpacked into out; false when there is none.
    bool unpack(long recno, _wtc* out) const;
    size_t size() const { return entries_.size(); }
    void clear();

  private:
    static constexpr size_t kBlock = size_t(1) << 20;
    static constexpr size_t kKeptBlocks = 4;
    struct Entry {
        long recno;
        uint32_t block;  // the block its bytes are in
        uint32_t at;     // where they begin there
        uint32_t size;   // how many there are (the zero bytes that end it left out)
    };
    std::vector<Entry> entries_;  // by record number, as queued_since reads them
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t in_use_ = 0;  // blocks holding copies, from the first
    size_t used_ = 0;    // bytes taken of the last of them
};

struct ServerQueued {
    long recno = 0;
    _wtc rec{};
};

// The process ids a record names, as queued ("%10ld", wtc_format_pid).
struct ServerProcessIds {
    char pid[11] = "";
    char windows_pid[11] = "";
};

struct ServerDevice {
    long recno = 0;
    _hard rec{};
};

// A record the engine queued for a node while it carried out an operator's
// request (the delivery of a launch, the clear of a stop): its number in
// the work queue, the node it is for and the device record it names.
struct ServerDelivery {
    long record = 0;
    std::string node;
    long device = 0;
};

struct ServerSessionRow {
    long session = 0;
    std::string node, ip, user;
    std::string reached;  // the server's own address that the connection reached
    long pid = 0;
    long since = 0;
};

class ServerStore {
  public:
    // The system-parameter record's node name: never a client's.
    static constexpr const char* kServerNodeName = "TGSERVER";

    ServerStore();
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    // How open takes the file. Every way checks first that the file is the
    // suite's (database_file.h) and refuses any other, writing nothing to it.
    enum class Open {
        make_or_open,  // a new database when nothing is at the path, else as existing
        existing,      // an existing database, to read and write (the older form is marked)
        read_only,     // an existing database, only read: nothing is written to the file
    };
    // Opens the database file; false with a reason (one wording per fault,
    // database_file.h).
    bool open(const std::string& path, std::string* error, Open how = Open::make_or_open);
    // The fault of the file that made the last open fail (none when it
    // failed for another reason, or did not fail).
    DatabaseFault open_fault() const;
    void close();
    // While the descriptor is readable (serve's stop signals), every wait of
    // this process's stores for another program's lock gives up at once;
    // -1 waits again. Process-wide: set by the main thread only.
    static void give_up_waits_on(int fd);
    // Each wait of this process's stores for another program's write lock
    // is told to `report` at its start (0) and every half second of it, with
    // the milliseconds waited; null tells nothing. Process-wide: set by the
    // main thread only.
    static void report_lock_waits(void (*report)(int waited_ms));
    // Commits a write to the file's head (its mark): the fault when the file
    // cannot be written now (the disk full, read-only), none when it can.
    DatabaseFault check_writable();
    // The one wording of what made the last change of this process's tables
    // fail (database_file.h), or `otherwise` when no fault of the file is
    // known; the cause is taken, so the next failure names its own.
    std::string failure_text(const std::string& otherwise);
    // The wording of the fault of the file that made a read or a change
    // fail since the last call (taken), empty when none did. A listing
    // that a fault cut short is no answer: the command that reads one asks
    // this before it shows it, and names the fault instead.
    std::string fault_text();

    // ---- nodes and devices (operator) ----
    // Whether the node is on the node list; false too, with *failed set
    // when given, when the list could not be read.
    bool node_known(const std::string& name, bool* failed = nullptr);
    // The node list's change count: it moves with every change of the list,
    // by any program (-1 when it cannot be read). A copy of the list read
    // after the count is current while the count stays.
    int64_t node_changes();
    // Every node's name, in no order; false when the list could not be read.
    bool node_names(std::vector<std::string>* out);
    // The node whose name is the name but for its case ("" when none).
    std::string node_alike(const std::string& name);
    // "unknown node 'x'", naming the node of that name in another case; the
    // fault's wording instead when the node list could not be read.
    std::string unknown_node_text(const std::string& name);
    bool add_node(const std::string& name, std::string* error);
    // Adds many nodes in one commit (an installation's list); false with the
    // first reason, and then none is added.
    bool add_nodes(const std::vector<std::string>& names, std::string* error);
    std::vector<std::string> nodes();
    // Takes the node off the node list: the server refuses it from then on.
    // False when it was not listed or the list could not be written.
    bool remove_node(const std::string& name);
    // Adds a device of the kind (its 10-character code) to a known node.
    // `fill`, when given, sets further fields of the new record after the
    // defaults; false from it refuses the device with its message. A device
    // id must be unique: the operator's commands find devices by it.
    using DeviceFill = std::function<bool(_hard& record, std::string* error)>;
    bool add_device(const std::string& node, const std::string& kind_code, ServerDevice* out,
                    std::string* error, const DeviceFill& fill = {});
    // The device with the id (as printed by device add, trailing blanks
    // ignored); false when there is none.
    bool device_by_id(const std::string& id, ServerDevice* out);
    // The device of the record number (as devices and device add print it);
    // false when there is none.
    bool device_by_record(long recno, ServerDevice* out);
    // The node's devices; false, with what was read before, when the
    // table could not be read to its end.
    bool devices_of(const std::string& node, std::vector<ServerDevice>* out);
    // The same, for callers to whom a read that failed is none.
    std::vector<ServerDevice> devices_of(const std::string& node);
    // Deletes the device's hardware record and its memberships (its visual
    // groups); false when it is gone already or cannot be deleted.
    bool remove_device(long recno);

    // Whether SYSTEM.DEFAULT holds no message of the name (what a node's hot
    // key launches); false too when the message table cannot be read.
    bool system_message_missing(const std::string& name);

    // ---- visual groups (sign records) ----
    // The groups a node announced at its connection become memberships of
    // each of its devices that has none yet, as the library registers them
    // for a node's device; the number of memberships added.
    int register_visual_groups(const std::string& node, const std::vector<std::string>& groups);
    // The visual groups of the node's devices, each once, in name order.
    std::vector<std::string> visual_groups(const std::string& node);

    // ---- work queue ----
    // Stores a record (stamped with the time); its record number, 0 on failure.
    long queue(_wtc rec);
    // The node's next record addressed to "BB": by priority, then time, then
    // arrival. code: a command code to match, or empty/blank for any.
    // Records in skip are passed over, and so, when `ids` is given, is a
    // record that names other process ids than its (dwc_pid and
    // dwc_windows_pid; a record that names none is taken). False when there
    // is none. `more`, when given, says whether the node had other records
    // than the one found and those in skip (false: the index showed none).
    // A record found in `copies` (read whole by queued_since an instant
    // before) is taken from there: the index shows it still queued, and
    // the file is not read for it again. out->rec is written also when none
    // is found. `failed`, when given, says whether a read of the file failed
    // (then false says nothing of what is queued).
    bool next_for(const std::string& node, const char* code, const std::set<long>& skip,
                  ServerQueued* out, const ServerProcessIds* ids = nullptr,
                  bool* more = nullptr, const ServerRecordCopies* copies = nullptr,
                  bool* failed = nullptr);
    // The deliveries of one loop round (next_for, one a node) read the file
    // in one read transaction of the table engine's connection, from the
    // first read on: each on its own took and let go the file's locks (a
    // few fcntl calls) and, after any other connection's commit, started
    // with an empty page cache. A fan-out to ten thousand nodes makes ten
    // thousand of them in one round. What other connections commit
    // meanwhile shows from the next round on, as it would to reads made a
    // moment earlier. Nothing is written through the store while a scope
    // is open; the scope ends with its block.
    class ReadScope {
      public:
        explicit ReadScope(ServerStore& store);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

      private:
        ServerStore& store_;
        bool began_ = false;
    };
    // Stores the records in one commit (each stamped as queue() does); how
    // many were stored (0 when the commit failed). Their record numbers, in
    // order, go to recnos when it is given.
    int queue_all(std::vector<_wtc>& recs, std::vector<long>* recnos = nullptr);
    // Record numbers and node names of the records for "BB" queued after
    // record number `after` (all of them from 0), in record-number order.
    // False when the file could not be read.
    // With `whole` and `copies`, each record for a node that `whole` names
    // is read whole into copies, in the same read as its head. With `most`
    // above 0 the read stops after that many records (of any destination);
    // `last_read`, when given, receives the number of the last record read
    // (`after` when none was), from which the next read goes on.
    bool queued_since(long after, std::vector<std::pair<long, std::string>>* out,
                      const std::function<bool(const std::string& node)>& whole = {},
                      ServerRecordCopies* copies = nullptr, size_t most = 0,
                      long* last_read = nullptr);
    // Reads of a work-queue record in the file so far, of its head or the
    // whole of it (next_for's and queued_since's), for the server's counts.
    long records_read() const;
    // Every queued record; with `code`, only those of that command code.
    std::vector<ServerQueued> queue_list(const char* code = nullptr);
    // Removes every queued record addressed to the node (what a removed
    // node would never fetch, and a node added later by its name must not
    // get); how many were removed, -1 when the queue could not be read or a
    // record found could not be removed.
    int remove_queued_for(const std::string& node);

    // ---- system parameters ----
    // The one system-parameter record; false, with out untouched, when it
    // could not be read (a fault of the file: fault_text names it).
    bool syspa(_syspa* out);
    // Replaces the one system-parameter record; false when it could not be written.
    bool set_syspa(const _syspa& record);

    // ---- generic table access for the tables the server answers in full ----
    // One table request on database 5, 9 or 12 with the session's own key and
    // position (pos: the record number reached, kept by the caller). Gives
    // the engine's result: a record number above 0, 0 nothing, -1 an error.
    int table_call(int database, int command, int key, long record_number, unsigned char* record,
                   long* pos);

    // ---- sessions (who is connected) ----
    // The running server writes the rows through its writer (store_writer.h);
    // they are rebuilt at every start (take_over). Clears the rows of the
    // server process (all rows for 0).
    void sessions_clear(long server_pid = 0);
    std::vector<ServerSessionRow> sessions();
    // The server's address that the node's newest connection reached (what
    // the node's own devices, a browser among them, reach the server at);
    // empty when the node is not connected.
    std::string reached_address(const std::string& node);

    // ---- serve's hold on the file ----
    // The serve that took the file over last: its pid, the path it was given
    // and the lock file beside that path, where its note says where it
    // listens (file_lock.h).
    struct ServeHolder {
        long pid = 0;
        std::string db, lock_file;
    };
    // Under serve's lock (one serve per database): in one commit the rows
    // of who is connected go (they are an earlier serve's) and the file
    // names this serve as its holder. The fault of a failed commit.
    DatabaseFault take_over(const ServeHolder& holder);

    // ---- the devices a launch reached ----
    // The engine notes the devices (their hardware record numbers) whose
    // slots took a new instance, for the operator's launch to name them;
    // the notes of the newest kNotedLaunches instances are kept. False when
    // they could not be written.
    static constexpr int kNotedLaunches = 200;
    bool note_reached(long instance, const std::vector<long>& devices);
    // The devices noted for the instance, by record number; none when
    // nothing was noted (or the notes cannot be read).
    std::vector<long> reached_devices(long instance);

    // ---- what the engine queued for the nodes ----
    // The engine notes the records it queued for nodes while it carried out
    // an instance's request (`code`: "BN" its launch, "TT" or "BU" its
    // stop), once it is done with the request, so that the operator's
    // command can watch each leave the queue as its node takes it. The
    // notes of the newest kNotedLaunches instances are kept. False when
    // they could not be written.
    bool note_deliveries(long instance, const char* code,
                         const std::vector<ServerDelivery>& deliveries);
    // The records noted for the instance's request; false while the engine
    // has not noted it (or the notes cannot be read).
    bool deliveries(long instance, const char* code, std::vector<ServerDelivery>* out);
    // Which of the records are still in the work queue; false when the
    // queue could not be read.
    bool still_queued(const std::vector<long>& records, std::set<long>* out);

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
