// What the command-line commands of tgserver share: the option parser, number
// checks, the error exit, opening the store, and the head of a work-queue
// record the operator queues for a node.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/records/wtc_record.h"
#include "server/database_file.h"

class ServerStore;
struct ServerDevice;
struct _hard;

struct Args {
    std::map<std::string, std::string> options;            // the last value of each option
    std::vector<std::pair<std::string, std::string>> all;  // every option, in order
    std::vector<std::string> positional;
    bool help = false;
};

// Parses "--name value" pairs and positional words from argv[first]; only
// the known option names are taken ("name!" in known: a flag without a
// value, read as "1"; "name+": an option that may be given again and again,
// every value in `all`). Any other option given twice is refused: which of
// two texts the operator meant cannot be told. False with a message.
bool parse(int argc, char** argv, int first, const std::vector<std::string>& known, Args* out,
           std::string* error);
// The value of a required option; false (with a message on standard error)
// when it is missing or empty.
bool required(const Args& a, const char* name, std::string* out, const char* command);
// A whole decimal number within low and high: digits, a minus sign first at
// most (no blanks, no plus sign).
bool to_int(const std::string& text, long low, long high, long* out);
// The operator's free text (UTF-8) in the records' character set,
// Windows-1252, in place. False, with "COMMAND: the text ..." and the
// character's position on standard error, when the text is no UTF-8 or
// holds a character the records cannot hold (nothing is written then).
bool operator_text_to_record(const char* command, std::string* text);
// Empty when the operator's free text may be stored (valid UTF-8 without a
// control character, operator_text.h), else why not, as a message after
// "COMMAND: the WHAT " (e.g. "alert: the text holds a control character,
// U+0001 at character 3 (byte 3)").
std::string text_refusal(const char* command, const char* what, std::string_view text);
// A record's text (Windows-1252, as a node or the engine wrote it) as it may
// be written to the operator's terminal: in UTF-8, each control character
// shown as an escape (operator_text_shown), never sent raw.
std::string record_text_shown(std::string_view text);
// Whether the text is an IPv4 address in dotted form (four numbers 0 to 255).
bool ipv4_address_ok(const std::string& text);
// Writes "tgserver: message" to standard error, each control character of
// the message shown as an escape (operator_text_shown); the exit code 2.
int fail(const std::string& message);
// The same for a failure of the work itself: the exit code 1.
int failure(const std::string& message);
// The same for a fault of the database file, with its exit code: 1 when the
// file cannot be used as it is now (read-only, on a read-only mount, no
// rights, the disk full or failing, damaged, locked), as for any command
// that could not write; 2 for a wrong file or name (none there, a folder,
// no database, another program's, a newer one's) and for any other cause.
int fail_for(DatabaseFault fault, const std::string& message);
// The same for a change the store refused: 1 when a fault of the file
// made it fail (the store has one to tell: the disk full, the file
// read-only), 2 for any other refusal (a name taken, a node unknown).
int fail_change(ServerStore& store, const std::string& message);
// Every command but init works on a database that exists: a mistyped name
// must not make a new, empty one that looks like a healthy system. False
// with the fault's wording (database_file.h) when no regular file is there;
// for a missing one it names init.
bool database_exists(const std::string& db, std::string* error);
// Whether a "tgserver engine" runs on the database (it holds its lock on the
// file, under any name, or the lock file beside the path): only a running
// engine is told of a change by a queued record; one that starts later
// reads the tables.
bool engine_running(const std::string& db);
// The one wording of what made a change of the library's tables fail in
// this process (database_file.h), or `otherwise` when no fault of the file
// is known; the cause is taken, so the next failure names its own.
std::string tables_failure_text(const std::string& db, const std::string& otherwise);
// Opens the store named by --db (which must exist and be the suite's); a
// command that only looks opens it read-only. False with a reason.
bool open_store(ServerStore& store, const Args& a, std::string* error, bool read_only = false);
// The head of a command for the banner process "BB" of the node: command
// code, node name, priority (1 to 999, higher first) and, with a device, its
// record number, its port number and its kind's code as the second node
// name: every field by which the node finds the device.
void fill_common(_wtc& w, const char* code, const std::string& node, const ServerDevice* device,
                 int priority);
// The number of the device's serial port as the node reads it from the
// hardware record (dhc_comm_port "02", COM3, is 2; 0 when empty).
int device_port_number(const _hard& h);
// The text of a display command for an encrypted display, scrambled as the
// client unscrambles it, into out (the message buffer behind the slot
// letter: 5999 bytes). False when it cannot be scrambled or does not fit.
bool scramble_display_text(const std::string& text, char* out);
// The long-running programs (serve and its engine) keep the memory they free
// for their next use instead of handing it back to the system at once.
// SQLite's page cache of each connection (up to 32 MB) is emptied whenever
// another connection commits, which in a sync storm is many times a second:
// handed back, every page of it was touched anew (a page fault each) at the
// next read, a fifth of serve's writer thread. Kept, the program's size is
// its busiest moment's, as with any cache.
void keep_freed_memory();
