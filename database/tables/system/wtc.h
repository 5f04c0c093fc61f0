// The work-queue table module: the record buffer, the table members, the
// values a request is filled from, the field formatters and the paging
// routines. command_wtc, which fills and sends a request, is in
// queue/wtc_request.h.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock; so are the node names and the pending command.
#pragma once

#include <cstdint>
#include <vector>

#include "database/records/wtc_record.h"

// The module's record buffer, null while the table is closed.
_wtc* db_wtc_record();
// A record of the caller's own as the buffer for a while (a step that must
// not touch the table's record); returns the buffer it replaces, which the
// caller hands back the same way.
_wtc* db_wtc_use_record(_wtc* record);

// Values a caller puts here before command_wtc; only the stream and the
// return pid are consumed (by the next command_wtc, whatever it does).
extern char wtc_node_name[16];          // this node's name, blank-padded to 15
extern char wtc_node_name_trimmed[16];  // the same without trailing blanks
extern char wtc_pending_text[6000];
extern char wtc_pending_node[16];
extern int32_t wtc_pending_record;
extern int32_t wtc_pending_record2;
extern uint8_t wtc_pending_expect_return;
extern uint8_t wtc_pending_operation;
extern char wtc_pending_dial_token[4];
extern char wtc_pending_data[31];
extern int32_t wtc_pending_stream;
// The requester's process id for the adds that name this process as the one
// to answer ("BD", "BU", "BN" and the others); 0: this process.
extern int32_t wtc_pending_return_pid;
extern int32_t wtc_stored_priority;

int db_wtc_init();
int db_wtc_close();
int db_wtc_setkey(int key);
int db_wtc_getkey();
// Selects a key of the work queue for a scope and selects the one it found
// again at its end.
class WtcKeyScope {
  public:
    explicit WtcKeyScope(int key) : previous_(db_wtc_getkey()) { db_wtc_setkey(key); }
    ~WtcKeyScope() { db_wtc_setkey(previous_); }
    WtcKeyScope(const WtcKeyScope&) = delete;
    WtcKeyScope& operator=(const WtcKeyScope&) = delete;

  private:
    int previous_;
};
int db_wtc_getcur();
int db_wtc_seterror();
int db_wtc_pos();
int db_wtc_setcur(int record_number);
// The record numbers of the queue's records whose key (the current one)
// begins with the first `parts` fields of the buffer's, in key order, read
// from the key alone (no record is read, the position stays); their count,
// -1 over the link or on an error (then out is empty).
int db_wtc_find_numbers(int parts, std::vector<long>* out);
int db_wtc_add();
int db_wtc_add_raw();
// 1 when the record's message buffer carries bytes a text-mode link would cut
// (a "WB" input block with bytes past its first NUL): its add travels in the
// link's binary mode.
int wtc_record_holds_bytes(const _wtc& w);
int db_wtc_read();
int db_wtc_find();
int db_wtc_find_raw();
int db_wtc_find_vectored();
int db_wtc_next();
int db_wtc_prev();
int db_wtc_start();
int db_wtc_start_raw();
int db_wtc_next_raw();
int db_wtc_delete();
int db_wtc_write();
int db_wtc_log(int flag, const char* caller);
// The local engine's table lock, taken and released (its transaction).
int db_wtc_lock_local();
int db_wtc_unlock_local();
// Takes the table lock (the engine's transaction) only if it is free now:
// 0 taken, -1 not; no retry and no pause, so a caller that would rather
// look again soon than after the table layer's pause can.
int db_wtc_try_lock_local();

int wtc_write_error_log(const char* source_file, long line);
void wtc_set_priority(int priority);
void wtc_format_pid(char* field, int size, long number);
void wtc_format_recordnumber(char* field, int size, long number);
void wtc_format_recordnumber_left(char* field, int size, long number);
void wtc_format_record_and_dtsec(char* field, int size, long number, const char* time_text);
void wtc_format_sessionname(char* field, int size, long number);
int wtc_check_call_record(const char* caller);
void wtc_set_vectored_flag();
int wtc_get_vectored_flag();
void wtc_set_option(int value);
void wtc_request_done_hook();
int wtc_request_is_stale(int seconds);
int wtc_paging_threshold();
int wtc_check_page_lock_available(int ignored, int value, int seconds);
// The paging requests of one command addressed to "BB": claims the first
// that this node's dialling rules allow (free requests, or with "old" those
// whose claim has gone stale) and leaves it current; deletes the requests
// that no node may dial. 1 when one was claimed, else 0.
int wtc_find_page_request(int command);
int wtc_find_old_page_request(int command);
// Reads the next record and tells whether it is of this system and carries
// the destination, source and command codes and the node name given: 1 or 0.
int wtc_next_matches(const char* destination, const char* source, const char* command,
                     const char* node_name);
