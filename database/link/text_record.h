// Text-mode records: the key=value text of every request and reply.
//
// Threads: the thread that runs the link (the banner thread in tgsign, serve's
// loop thread, tgserver-engine's thread for the client requests it answers).
// The server node name and the video switch are process-wide plain globals
// without a lock.
#pragma once

// Appends the request head and the record keys to text, never past size - 1.
void tio_format_text_record(char* text, int size);
// Fills the record buffers and request numbers from a received text.
int tio_parse_text_record(const char* text, int size);

// The server's node name (" dsy_node_name=" as received) and the video-allow flag.
extern char tio_server_node_name[50];
extern int tio_video_allow;

// The trailing " return=%ld " and " db_currency=%ld " of a message: they must
// be its last words, so that no text inside a value can stand for them.
// Returns the length of the text ahead of them (the part holding the keys),
// or -1 with result and currency 0 when the message does not end with them
// (it was cut short, or another writer made it).
int tio_text_result(const char* text, int length, long* result, long* currency);

// ---- The codec on explicit buffers (both halves of the link use it) ----
#include <string>
#include <string_view>

// Record buffers a message is written from or read into; null: not open.
struct TioTextRecords {
    unsigned char* syspa = nullptr;  // 2392 bytes
    unsigned char* hard = nullptr;   // 864 bytes
    unsigned char* wtc = nullptr;    // 6332 bytes
    // Called before the system-parameter keys of a "pS" message are written.
    void (*refresh_syspa)() = nullptr;
};

struct TioRequestNumbers {
    int database = 0;
    int command = 0;
    int key = 0;
    long record = 0;
    long replay = 0;
};

// What a received text gives besides the record buffers.
struct TioParsedText {
    int database = 0, command = 0, key = 0;
    long record = 0, replay = 0;
    long result = 0, currency = 0;
    bool trailer_seen = false;  // the text ended with its result and currency
    bool server_node_seen = false;
    char server_node[50] = "";
    bool video_allow_seen = false;
    int video_allow = 0;
    bool hard_currency_seen = false;
    long hard_currency = 0;
};

// Appends head and record keys to out, never past limit characters. A
// record whose text holds a quote, a blank and a key name where the reader
// would end it early (so that it reads back different) is not written: out
// is left as it was and the answer names the key whose value would be read
// otherwise ("dhc_msg_name_default"); empty when written.
std::string_view tio_format_text_into(std::string& out, size_t limit, const TioTextRecords& records,
                                      const TioRequestNumbers& numbers);
// Reads a text (head, record keys, result and currency) into the buffers given.
void tio_parse_text_into(const char* text, int length, const TioTextRecords& records,
                         TioParsedText& parsed);
// The same, asking accept once the head and the trailer are read (parsed then
// holds them): the buffers are written only when it says yes, so a refused
// reply leaves them as they were without a copy to read it into.
using TioAcceptText = bool (*)(const TioParsedText& parsed, void* context);
void tio_parse_text_into(const char* text, int length, const TioTextRecords& records,
                         TioParsedText& parsed, TioAcceptText accept, void* context);
// The same codec key by key through the general steps, without the
// compiled per-record plans that the two above use: the reference the plans
// are tested against (same bytes, same records).
std::string_view tio_format_text_reference(std::string& out, size_t limit,
                                           const TioTextRecords& records,
                                           const TioRequestNumbers& numbers);
void tio_parse_text_reference(const char* text, int length, const TioTextRecords& records,
                              TioParsedText& parsed);
// The table modules' record buffers, as their modules registered them.
TioTextRecords tio_global_text_records();
// How the link reaches the record buffer of a table whose record it carries:
// the system parameters (5), the hardware (9) and the work queue (12). Their
// modules stand above the link, so each registers its own when the program
// loads it (a registrar beside the module's state); a module the program
// does not hold is never open, and its record is not carried.
struct TioTextTable {
    void* (*record)() = nullptr;           // the record buffer, null while the table is closed
    void (*refresh)() = nullptr;           // reads the record again before it is written, or null
    void (*set_currency)(long) = nullptr;  // takes the current record number of a reply, or null
};
// 0 when registered; -1 for a database whose record the link does not carry.
int tio_text_table_register(int database, const TioTextTable& table);
// Stores the request numbers, replay index and other values of a parsed text.
void tio_commit_parsed(const TioParsedText& parsed);

// ---- One field by its key name (the operator's commands of tgserver) ----
#include <string_view>
#include <vector>

// Sets the field of a system-parameter (5), hardware (9) or work-queue (12)
// record that travels under the key `name` ("dhc_comm_port": the key without
// its blank and '='), from an operator's text: numbers whole and within the
// field's range, texts within the field's width, without quotes or control
// characters, and finished as the reader finishes them. 0 when set; -1 an
// unknown key; -2 a bad value; the reason in error.
int tio_set_record_field(int database, std::string_view name, std::string_view value,
                         unsigned char* record, std::string* error);
// The key names of a record (as above), in the writer's order.
std::vector<std::string> tio_record_field_names(int database);
