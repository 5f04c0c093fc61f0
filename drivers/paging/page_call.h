// The state of one page call through a paging transmitter, shared by the
// common attempt loop with its TAP and JTech exchanges (transmitter_paging.cpp)
// and the framed TNPP and POCSAG exchanges (tnpp_pocsag.cpp). Nothing outside
// those two files includes it.
//
// A call can carry several pages: the page fields are copied out of the
// work-queue record when the page begins, because taking over the next queued
// page replaces that record. The result, the TAP log-on and the TNPP serial
// number run on from one page of the call to the next; the tries, the
// position in the text and the written flag start again with each page.
#pragma once

#include <string>

struct _hardware;

namespace paging {

inline constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06,
                      CR = 0x0D, NAK = 0x15, RS = 0x1E, ESC = 0x1B;

// The reply buffer of every exchange.
inline constexpr int kReplySize = 400;
// More than this many counted tries end the page.
inline constexpr int kMaxTries = 5;

struct PageFields {
    std::string text;  // as queued
    std::string pin, from_pin, pager_id;
    long pager_kind = 0;  // kind index of the pager
    int limit = 0;        // characters per piece; 0 asks for the default
    long rate = 0;
    int function = 0, zone = 0, message_type = 0;
    long hardware_record = 0;
};

struct PageCall {
    _hardware* device = nullptr;
    int kind = 0;
    PageFields page;
    std::string sent_text;  // the text that goes out: escaped and cleaned when asked
    size_t offset = 0;      // first character of the current piece
    int tries = 0;
    bool written = false;
    bool done = false;
    bool repage = false;
    bool taken_over = false;  // the current page was taken over from the queue
    int result = 0;
    bool reported = false;
    // The transmitter answered the page with a refusal (or the call's own
    // settings forbid it): a failure of the page, not of its line, so the
    // page is not kept to go again when the line is back.
    bool refused = false;
    bool logged_on = false;    // TAP
    int serial = 1;            // TNPP
    bool link_opened = false;  // TNPP: the link was opened for this call
    std::string reply;
    // TNPP keys of the call.
    std::string source, destination, transparency;

    int piece_limit() const;  // characters of one piece
    std::string piece() const;
    // Moves past the piece just sent; true when the text is all sent.
    bool advance();
};

// What one step of an exchange leaves the attempt loop to do.
enum class Step {
    next_turn,   // another turn of the loop
    tap_finish,  // the TAP finish: report, take over or log off
    next_page,   // the next queued page was taken over: its preamble follows
    end_call,    // the end of the call
};

// Shared helpers of the two exchange files.
void report_failed_write(PageCall& c);
int write_port(PageCall& c, const char* data, int length);
int port_handle(const PageCall& c);
// Waits up to `seconds` of silence for the expected text (the answer read
// goes to c.reply); only a sighting of it counts (a read error is a
// failure).
bool wait_for(PageCall& c, const char* expected, const char* stop1, const char* stop2,
              int seconds);
// Takes over the next queued page when one waits: loads its fields.
bool take_over_next(PageCall& c);

// TNPP_ALWAYS_CONNECT as read at the engine's start.
bool tnpp_always_connect();

// TNPP and POCSAG (tnpp_pocsag.cpp).
std::string tnpp_initial_block(const std::string& source);
// A message block; kind_name gets "CAPPAGE" or "IDPAGE".
std::string tnpp_message_block(const std::string& destination, const std::string& transparency,
                               const std::string& source, int serial, const PageFields& p,
                               const std::string& piece, const char** kind_name);
// The POCSAG frame of a piece; empty for a pager kind the encoder cannot page.
std::string pocsag_frame(const PageFields& p, const std::string& piece, int tone);
int banner_pocsag_tone();
bool banner_single_page_queue_option();
void tnpp_pocsag_reset();
Step tnpp_link_start(PageCall& c);
Step tnpp_step(PageCall& c);
Step pocsag_step(PageCall& c);
void tnpp_end_of_call(PageCall& c);

}  // namespace paging
