// Table requests and replies of the server link: the connection head, the
// link mode, the replay index and the three transfer modes.
//
// Threads: the thread that runs the link (the banner thread in tgsign, serve's
// loop thread). The link mode, the current head and the request numbers are
// thread-local; the compression and the send and receive time-outs are
// process-wide plain globals without a lock, set by the configuration read and
// the client's handshake on the banner thread.
#pragma once

#include <cstdint>
#include <string>

struct _talvik_head {
    int32_t socket;          // -1: standard input and output
    int32_t transfer_mode;   // 0 binary, 1 compressed, 2 text
    int32_t replay_counter;  // replay index expected in the next reply
    char pid_text[11];       // server PID "%10ld", for log lines
    char wpid_text[11];      // server window PID "%10ld"
    char node_name[16];
    _talvik_head* next;
};

// Largest text request or reply.
inline constexpr int kTioTextMessageSize = 12000;

struct TioTextRecords;

extern int talvik_compression;
// The head of the connection in use by this thread (see link_state.h).
extern thread_local _talvik_head* talvik_current_head;
// Wait counts in 2-second steps.
extern int talvik_send_timeout;
extern int talvik_recv_timeout;
// Request numbers of the text message being written or last parsed.
extern thread_local int tio_request_database;
extern thread_local int tio_request_command;
extern thread_local int tio_request_key;
extern thread_local long tio_request_record;
extern thread_local long tio_received_replay;

int tio_recv_data(int* currency, void* buffer, int size);
int tio_send_data_size(int unused1, int unused2, int* currency, long result, const void* record,
                       int size);
int talvik_get_head();
// The calling thread becomes the owner of the process's client link (true,
// after a connect), or gives it up (false, at a disconnect or a failed
// connect; only the owner can).
void tio_link_owner_set(bool connected);
void talvik_free_head_and_close();
// The send and receive time-outs from the keys TCP_SEND_DATA_TIMEOUT and
// TCP_RECV_DATA_TIMEOUT (a missing key keeps the current value), raised to
// at least 60 and 120; the receive time-out as read, before the raise.
int talvik_read_timeout_config();
// A text message from the records given (the server side answers from its
// own records): head, record keys, " return=" and " db_currency=".
int tio_send_text_message(const TioTextRecords& records, long result, long currency);

// Codecs of the binary and compressed modes, exposed for the server side and tests.
// The 34-byte binary request header.
void tio_binary_header(char out[34], int database, int command, long record_number, int key);
// Parses a binary header: false when a field holds no number.
bool tio_parse_binary_header(const char in[34], int* database, int* command, long* record_number,
                             int* key);
// Run-length tokens of a record (appended to out).
void tio_rle_encode(const unsigned char* record, int size, std::string& out);
// Decodes tokens into the record (bytes past size dropped); bytes not reached keep their value.
void tio_rle_decode(const unsigned char* tokens, int length, unsigned char* record, int size);
// A compressed reply or request message: result, currency and record tokens.
void tio_compressed_message(long result, long currency, const void* record, int size,
                            std::string& out);
