// Table requests and replies of the server link.
#include "database/link/request.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/text_record.h"
#include "database/link/tio.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"

thread_local int talvik_link_mode = 0;
int talvik_second_remote_mode = 0;
int talvik_compression = 2;
thread_local _talvik_head* talvik_current_head = nullptr;
int talvik_send_timeout = 60;
int talvik_recv_timeout = 120;
thread_local int tio_request_database = 0;
thread_local int tio_request_command = 0;
thread_local int tio_request_key = 0;
thread_local long tio_request_record = 0;
thread_local long tio_received_replay = 0;

namespace {

thread_local _talvik_head* head_chain = nullptr;

// The client's link is the process's and has one owner: the thread that
// connected it (the banner thread). 0: no client link.
std::atomic<pid_t> link_owner{0};
std::atomic<bool> foreign_call_logged{false};

// The thread's id, asked of the kernel once per thread (every table call
// compares it with the owner's).
pid_t this_thread() {
    thread_local const pid_t id = pid_t(syscall(SYS_gettid));
    return id;
}

// A table call from a thread other than the owner of the process's link: it
// may neither use the owner's connection (their requests and replies would
// interleave) nor fall back to the local engine (which would answer "not
// found" for what the server holds). Refused as a link failure of the
// calling thread, logged once.
bool foreign_call(int database, int command) {
    const pid_t owner = link_owner.load();
    if (owner == 0 || owner == this_thread() || talvik_link_mode != 0) return false;
    if (!foreign_call_logged.exchange(true))
        log_printf(3, 1, "",
                   "Table request (database %d command %d) from a thread other than the "
                   "server link's refused.",
                   database, command);
    tio_set_link_failed();
    return true;
}

int head_mode() {
    return talvik_current_head ? talvik_current_head->transfer_mode : talvik_compression;
}

void trace_start(const char* function, const char* format, int a, int b = 0, int c = 0) {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, function, format, a, b, c);
}
int trace_return(const char* function, int result) {
    if (diagnostic_label_enabled("function_return")) log_printf(4, 0, function, "%d", result);
    return result;
}

// Joins packets until one is flagged last; -1 when a packet fails.
int recv_message(char* buffer, int size) {
    int total = 0;
    for (;;) {
        int last = 0;
        const int n = tio_recv_packet(buffer + total, size - total, &last);
        if (n < 0) return -1;
        total += n;
        if (last) return total;
    }
}

// Whether a reply carries the replay index the client expects next (a
// server's side stamps its own and expects none).
bool replay_expected(long replay) {
    return talvik_link_mode == 0 || !talvik_current_head ||
           replay == talvik_current_head->replay_counter;
}

// The numbers of the last text message this thread sent: its reply repeats them.
thread_local TioRequestNumbers last_sent_text;

// A request of this thread that the writer refused (its record would not
// read back as written): it was never sent, so its reply is the failure
// itself, at once and with the link as it was.
thread_local bool refused_request = false;

// Whether a reply answers the request this thread sent last (the client's
// side; a server answers whatever it reads).
bool answers_last_request(const TioParsedText& p) {
    return talvik_link_mode == 0 || !talvik_current_head ||
           (p.database == last_sent_text.database && p.command == last_sent_text.command);
}

}  // namespace


int tio_send_text_message(const TioTextRecords& records, long result, long currency) {
    if (talvik_link_mode == 0 && talvik_current_head) {
        // The server's side stamps its reply with its own counter.
        tio_received_replay = talvik_current_head->replay_counter++;
    }
    // The thread's kept buffer (no 12 KB allocated per message), unless it is
    // in use: formatting can refresh a record, which may itself be a table
    // request with a message of its own; that one gets a buffer of its own.
    thread_local std::string kept;
    thread_local bool kept_in_use = false;
    std::string own;
    const bool nested = kept_in_use;
    std::string& text = nested ? own : kept;
    struct InUse {
        bool& flag;
        bool was;
        ~InUse() { flag = was; }
    } in_use{kept_in_use, nested};
    kept_in_use = true;
    text.clear();
    text.reserve(kTioTextMessageSize);
    const size_t limit = kTioTextMessageSize - 1;
    TioRequestNumbers numbers{tio_request_database, tio_request_command, tio_request_key,
                              tio_request_record, tio_received_replay};
    const std::string_view refused = tio_format_text_into(text, limit, records, numbers);
    if (!refused.empty()) {
        log_printf(3, 1, "",
                   "tio_send_text_message() database %d command %d refused: the text of %.*s "
                   "would not read back as written",
                   numbers.database, numbers.command, int(refused.size()), refused.data());
        if (talvik_link_mode != 0) {
            // The client's request is not sent; the member's call fails.
            refused_request = true;
            return -1;
        }
        // The server's reply becomes a failure without the record.
        result = -1;
        currency = 0;
        text.clear();
        tio_format_text_into(text, limit, TioTextRecords{}, numbers);
    }
    // Taken after the formatting: a record refreshed while it was written
    // may have sent a request of its own, whose numbers are not this one's.
    last_sent_text = numbers;
    // " return=%ld " and " db_currency=%ld ", each cut at the bound.
    const auto append_tail = [&](std::string_view name, long value) {
        char tail[64];
        std::memcpy(tail, name.data(), name.size());
        char* end = std::to_chars(tail + name.size(), tail + sizeof tail - 1, value).ptr;
        *end++ = ' ';
        text.append(tail, std::min(size_t(end - tail), limit - std::min(limit, text.size())));
    };
    append_tail(" return=", result);
    append_tail(" db_currency=", currency);
    return tio_send_message(text.data(), int(text.size()));
}

int tio_send_data_size(int, int, int* currency, long result, const void* record, int size) {
    trace_start("tio_send_data_size", "%d %d", size, head_mode());
    if (talvik_second_remote_mode) return trace_return("tio_send_data_size", 0);
    const long cur = currency ? *currency : 0;
    int rc;
    const int mode = head_mode();
    if (mode == 2) {
        rc = tio_send_text_message(tio_global_text_records(), result, cur);
    } else if (mode == 0) {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%ld", result) + 1;
        rc = tio_send_packet(text, n, 1) < 0 ? -1 : 0;
        if (rc == 0 && record && size > 0)
            rc = tio_send_message(static_cast<const char*>(record), size);
    } else {
        std::string message;
        tio_compressed_message(result, cur, record, record ? size : 0, message);
        if (message.size() > size_t(kTioTextMessageSize)) message.resize(kTioTextMessageSize);
        rc = tio_send_message(message.data(), int(message.size()));
    }
    return trace_return("tio_send_data_size", rc);
}

int tio_link_remote() {
    if (talvik_link_mode != 0) return 1;
    const pid_t owner = link_owner.load();
    return owner != 0 && owner != this_thread() ? 1 : 0;
}

void tio_link_owner_set(bool connected) {
    if (connected) {
        // A thread that ends without disconnecting leaves no owner behind.
        struct ReleaseAtExit {
            ~ReleaseAtExit() { tio_link_owner_set(false); }
        };
        thread_local ReleaseAtExit release;
        (void)&release;
        link_owner = this_thread();
        foreign_call_logged = false;
        return;
    }
    pid_t me = this_thread();
    link_owner.compare_exchange_strong(me, 0);
}

int tio_issue(int key, int database, int command, void* record, long record_number, int size) {
    trace_start("tio_issue", "%d %d %d", key, database, command);
    refused_request = false;  // a refusal answers only the request it refused
    if (foreign_call(database, command)) return -1;
    if (database < 0 || database > 34 || command < 0 || command > 20) {
        log_printf(3, 2, "", "Invalid database or command call for %d %d", database, command);
        talvik_client_disconnect();
        return -1;
    }
    if (talvik_second_remote_mode) return 0;
    if (!talvik_current_head) {
        // No connection: nothing may go to standard output in its place.
        tio_set_link_failed();
        return -1;
    }
    int rc;
    if (talvik_current_head->transfer_mode == 2) {
        tio_request_database = database;
        tio_request_command = command;
        tio_request_key = key;
        tio_request_record = record_number;
        int zero = 0;
        rc = tio_send_data_size(0, 0, &zero, 0, nullptr, 0);
    } else {
        char header[34];
        tio_binary_header(header, database, command, record_number, key);
        rc = tio_send_packet(header, 34, 1) < 0 ? -1 : 0;
        if (rc == 0 && size > 0) {
            int zero = 0;
            rc = tio_send_data_size(0, 0, &zero, 0, record, size);
        }
    }
    if (rc < 0) return -1;
    return trace_return("tio_issue", 0);
}

int tio_recv_data(int* currency, void* buffer, int size) {
    trace_start("tio_recv_data", "%d", size);
    if (refused_request) {
        refused_request = false;
        return trace_return("tio_recv_data", -1);
    }
    if (talvik_link_mode == 0 && !talvik_current_head && tio_link_remote()) {
        // The refused request's reply: there is none.
        tio_set_link_failed();
        return trace_return("tio_recv_data", -1);
    }
    const TioReader& reader = tio_reader();
    const bool buffered = reader.position >= 0 && reader.position < reader.count;
    // The reply is read right after the wait (a closed peer shows in that
    // read), except in the second remote mode, which reads nothing here.
    if (!tio_link_failed_flag && talvik_current_head && talvik_current_head->socket >= 0 &&
        !buffered &&
        !(talvik_second_remote_mode ? ClientSockWaitReadable(talvik_recv_timeout)
                                    : ClientSockWaitToRead(talvik_recv_timeout))) {
        log_printf(3, 0, "", "tio_recv_data timeout");
        tio_set_link_failed();
        return trace_return("tio_recv_data", -1);
    }
    if (talvik_second_remote_mode) return trace_return("tio_recv_data", 0);
    if (!talvik_current_head && talvik_link_mode != 0) {
        // No connection: standard input is not the server.
        tio_set_link_failed();
        return trace_return("tio_recv_data", -1);
    }
    long result = -1;
    const int mode = head_mode();
    // The reply's bytes; kept for the thread's next reply (no 12 KB cleared
    // for every request).
    thread_local std::vector<char> message(kTioTextMessageSize + 1);
    if (mode == 2) {
        const int total = recv_message(message.data(), kTioTextMessageSize);
        if (total < 0) return trace_return("tio_recv_data", -1);
        message[size_t(total)] = '\0';
        const int length = int(strnlen(message.data(), size_t(total)));
        // The records are written only when the reply is accepted: it ends
        // with its return and currency, and (client side) carries the replay
        // index expected and the numbers of the request sent. All are known
        // once the head is read.
        const auto accept = [](const TioParsedText& p, void*) {
            return p.trailer_seen && replay_expected(p.replay) && answers_last_request(p);
        };
        TioParsedText parsed;
        tio_parse_text_into(message.data(), length, tio_global_text_records(), parsed, accept,
                            nullptr);
        if (!parsed.trailer_seen) {
            // Cut short (or not of our writer): nothing in it can be trusted.
            log_printf(3, 2, "", "tio_recv_data() reply without its return and db_currency");
            tio_set_link_failed();
            return trace_return("tio_recv_data", -1);
        }
        result = parsed.result;
        bool accepted = true;
        if (talvik_link_mode != 0 && talvik_current_head) {
            _talvik_head* head = talvik_current_head;
            if (diagnostic_label_enabled("replay_index"))
                log_printf(3, 1, "", "tio_recv_data() replay_index=%ld",
                           long(head->replay_counter));
            if (!replay_expected(parsed.replay)) {
                log_printf(3, 2, "",
                           "tio_recv_data() has incorrect replay value received=%ld current=%ld.",
                           parsed.replay, long(head->replay_counter));
                tio_set_link_failed();
                result = -1;
                accepted = false;
            } else if (!answers_last_request(parsed)) {
                // The server repeats the numbers of the request it answers:
                // other numbers answer another request (one of ours sent
                // again on the way), and this one was never served.
                log_printf(3, 2, "",
                           "tio_recv_data() reply to database %d command %d, the request was "
                           "database %d command %d.",
                           parsed.database, parsed.command, last_sent_text.database,
                           last_sent_text.command);
                tio_set_link_failed();
                result = -1;
                accepted = false;
            }
            ++head->replay_counter;
        }
        if (accepted) {
            tio_commit_parsed(parsed);
            if (currency) *currency = int(parsed.currency);
        }
    } else if (mode == 1) {
        const int total = recv_message(message.data(), kTioTextMessageSize);
        if (total < 0) return trace_return("tio_recv_data", -1);
        if (total == 0) {
            log_printf(3, 0, "", "tio_recv_data received total=0");
            tio_set_link_failed();
            return trace_return("tio_recv_data", -1);
        }
        const auto* m = reinterpret_cast<const unsigned char*>(message.data());
        int p = 0;
        auto text_field = [&](char* out) {
            if (p >= total) return;
            int n = m[p++] & 0x7F;
            if (n > total - p) n = total - p;
            const int keep = std::min(n, 29);
            std::memcpy(out, m + p, size_t(keep));
            out[keep] = '\0';
            p += n;
        };
        char result_text[30] = "", currency_text[30] = "";
        text_field(result_text);
        text_field(currency_text);
        result = std::atol(result_text);
        if (currency) *currency = int(std::atol(currency_text));
        if (buffer && size > 0)
            tio_rle_decode(m + p, total - p, static_cast<unsigned char*>(buffer), size);
    } else {
        int last = 0;
        char text[31];
        const int n = tio_recv_packet(text, 30, &last);
        if (n < 0) return trace_return("tio_recv_data", -1);
        text[n] = '\0';
        // The writer sends "%ld" and its NUL: a packet that holds anything
        // else (nothing, words, a number with more behind it) answers no
        // request, and what follows it cannot be trusted either.
        std::string_view number(text, size_t(n));
        if (!number.empty() && number.back() == '\0') number.remove_suffix(1);
        if (!whole_number_in(number, LONG_MIN, LONG_MAX, &result)) {
            log_printf(3, 2, "", "tio_recv_data() binary result of %d bytes is no number", n);
            tio_set_link_failed();
            return trace_return("tio_recv_data", -1);
        }
        if (size > 0 && buffer) {
            // The record is joined aside and copied only when every packet
            // was good: a damaged reply leaves the caller's record as it was.
            std::vector<char> record(static_cast<size_t>(size));
            int total = 0;
            for (;;) {
                const int k = tio_recv_packet(record.data() + total, size - total, &last);
                if (k < 0) return trace_return("tio_recv_data", -1);
                total += k;
                if (last) break;
            }
            std::memcpy(buffer, record.data(), size_t(total));
        }
    }
    return trace_return("tio_recv_data", int(result));
}

int tio_recv_result(int* currency, void* buffer, int size) {
    return tio_recv_data(currency, buffer, size);
}

int talvik_get_head() {
    if (!head_chain) {
        head_chain = static_cast<_talvik_head*>(std::calloc(1, sizeof(_talvik_head)));
        if (!head_chain) {
            log_printf(3, 1, "", "talvik_get_head() failed error=%d.", errno);
            return 1;
        }
    }
    head_chain->socket = -1;
    head_chain->transfer_mode = talvik_compression;
    head_chain->node_name[0] = '\0';
    talvik_current_head = head_chain;
    return 0;
}

void talvik_free_head_and_close() {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 0, "talvik_free_head_and_close()", "%s", "");
    while (head_chain) {
        _talvik_head* next = head_chain->next;
        if (head_chain->socket >= 0) {
            shutdown(head_chain->socket, SHUT_RDWR);
            close(head_chain->socket);
            head_chain->socket = -1;
        }
        std::free(head_chain);
        head_chain = next;
    }
    talvik_current_head = nullptr;
}

int db_cached_pos(int) {
    return 0;
}

int talvik_read_timeout_config() {
    // A missing key keeps the value in force; a number too large for an int
    // is taken as the largest (config_get_int), never wrapped.
    talvik_send_timeout = config_get_int(nullptr, "TCP_SEND_DATA_TIMEOUT", talvik_send_timeout);
    talvik_recv_timeout = config_get_int(nullptr, "TCP_RECV_DATA_TIMEOUT", talvik_recv_timeout);
    const int before = talvik_recv_timeout;
    talvik_send_timeout = std::max(talvik_send_timeout, 60);
    talvik_recv_timeout = std::max(talvik_recv_timeout, 120);
    return before;
}

// ---- codecs of the binary and compressed modes ----

void tio_binary_header(char out[34], int database, int command, long record_number, int key) {
    std::memset(out, 0, 34);
    char text[24];
    auto field = [&](int offset, int width) {
        std::memcpy(out + offset, text, std::min(std::strlen(text), size_t(width)));
    };
    std::snprintf(text, sizeof text, "%d", database);
    field(0, 4);
    std::snprintf(text, sizeof text, "%d", command);
    field(4, 4);
    std::snprintf(text, sizeof text, "%ld", record_number);
    field(8, 12);
    std::snprintf(text, sizeof text, "K%d", key);
    field(20, 4);
}

bool tio_parse_binary_header(const char in[34], int* database, int* command, long* record_number,
                             int* key) {
    auto field = [&](int offset, int width, long* value) {
        char text[16] = "";
        std::memcpy(text, in + offset, size_t(width));
        text[width] = '\0';
        const char* digits = offset == 20 ? text + 1 : text;
        if (offset == 20 && text[0] != 'K') return false;
        char* end = nullptr;
        *value = std::strtol(digits, &end, 10);
        return end != digits;
    };
    long d = 0, c = 0, r = 0, k = 0;
    const bool ok = field(0, 4, &d) && field(4, 4, &c) && field(8, 12, &r) && field(20, 4, &k);
    if (database) *database = int(d);
    if (command) *command = int(c);
    if (record_number) *record_number = r;
    if (key) *key = int(k);
    return ok;
}

void tio_rle_encode(const unsigned char* record, int size, std::string& out) {
    // Equal successors from position p (the last byte has none), at most 127.
    auto run_at = [&](int p) {
        int k = 0;
        while (p + k + 1 < size && record[p + k] == record[p + k + 1] && k < 127) ++k;
        return k;
    };
    int p = 0;
    while (p < size) {
        const int k = run_at(p);
        if (k >= 5) {
            out.push_back(char(128 + k));
            out.push_back(char(record[p]));
            p += k;
            continue;
        }
        int q = p;
        while (q < size && q - p < 127 && (q == p || run_at(q) < 5)) ++q;
        out.push_back(char(q - p));
        out.append(reinterpret_cast<const char*>(record + p), size_t(q - p));
        p = q;
    }
}

void tio_rle_decode(const unsigned char* tokens, int length, unsigned char* record, int size) {
    int p = 0, w = 0;
    while (p < length) {
        const int c = tokens[p++];
        if (c < 128) {
            for (int i = 0; i < c && p < length; ++i, ++p)
                if (w < size)
                    record[w++] = tokens[p];
                else
                    ++w;
        } else if (c == 128) {
            ++p;
        } else {
            if (p >= length) break;
            const unsigned char b = tokens[p++];
            for (int i = 0; i < c - 128; ++i)
                if (w < size)
                    record[w++] = b;
                else
                    ++w;
        }
    }
}

void tio_compressed_message(long result, long currency, const void* record, int size,
                            std::string& out) {
    char text[32];
    int n = std::snprintf(text, sizeof text, "%ld", result);
    out.push_back(char(n));
    out.append(text, size_t(n));
    n = std::snprintf(text, sizeof text, "%ld", currency);
    out.push_back(char(n));
    out.append(text, size_t(n));
    if (record && size > 0) tio_rle_encode(static_cast<const unsigned char*>(record), size, out);
}
