// What the serial sign drivers (HX, Prolite, RCD, Daktronics, Sunrise) share:
// reading their sign markup element by element without running past the end
// of a text, the entry and return traces, the one paced writer every family
// puts its bytes on a device's port with, what a display record runs, the
// clock argument's weekday, and the read-once reply time-outs.
//
// A markup text is plain bytes with ESC codes (see devices/sign_markup.h).
// A text that is not well-formed markup (a stray ESC at its end, an argument
// cut short by the end) is read as far as it goes: an argument that is not
// there is empty, and nothing past the terminating NUL is ever read.
//
// Threads: the thread that runs the engine, as the drivers that use it (the
// banner thread in tgsign); the port steps read and write the device record.
#pragma once

#include <span>
#include <string>

#include "database/records/wtc_record.h"
#include "devices/sign_characters.h"
#include "drivers/signs/sign_writers.h"
#include "engine/state/device_drivers.h"

struct _hardware;

namespace signdriver {

// A cursor over a markup text.
struct MarkupReader {
    const char* text;
    int pos = 0;
    explicit MarkupReader(const char* t) : text(t ? t : "") {}
    bool done() const { return text[pos] == 0; }
    // Takes one byte; 0 at the end (the cursor stays there).
    unsigned char take() { return text[pos] ? static_cast<unsigned char>(text[pos++]) : 0; }
    // Skips up to n bytes, never past the end.
    void skip(int n) {
        while (n-- > 0 && text[pos]) ++pos;
    }
    // Copies the graphic argument of ESC G (up to the CR, at most 19
    // characters) to out, without its control bytes (the graphic pair's
    // byte that opens it among them), a letter beyond ASCII as the family
    // writes it (sign_characters.h); the CR stays for the caller to read.
    // Like the caller's own loop, it adds no character once out holds limit
    // bytes: a family's code for one letter can be several bytes, so the
    // argument's 19 letters may not fit the room the frame keeps after it.
    void take_graphic(std::string& out, SignFamilyCode family = nullptr,
                      size_t limit = std::string::npos);
    // Splits the 22-character clock argument of ESC T; false when the text
    // ends before the argument does (the cursor then sits at the end).
    bool take_clock(char* time12, char* time24, char* date, char* date6);
};

// The weekday (0 Sunday .. 6 Saturday) of a "YYYYMMDD" date; 0 when it is not one.
int weekday_of(const char* yyyymmdd);
// The "function_start" and "function_return" traces of a driver routine.
void trace_start(const char* name, const char* format = "", ...)
    __attribute__((format(printf, 2, 3)));
void trace_return(const char* name, int result);
// What a failed write does after its log line; each family keeps its own:
//   logged: nothing more, the caller judges (an HX or Prolite sign outside
//     report mode 2, a receiver's set-up that reports its own error, a line
//     printer whose port the caller opens again);
//   close_port: the port is closed for a later reopen, without an alert
//     (Alpha and BetaBrite, Phoenix, RCD, Sunrise: port_failed without it);
//   line_down: closed, and the device's system alert raised (an HX or
//     Prolite sign in report mode 2: port_failed with it).
enum class WriteFailure { logged, close_port, line_down };
// The one writer of the drivers' bytes on a device's own port (SendDataToPort
// mode 0). It first waits until the device has taken what was written before
// (device_wait: the time the last write set with device_set_wait), so no
// family can outrun its line by forgetting the wait. True when the bytes
// went; a failure logs "SendDataToPort() <what> <port> errno=N" once and
// does what `failure` says. Bytes that went take a sign whose family ends
// its trouble by a write out of trouble (HardwareTroubleEnd).
bool port_write(_hardware* device, const char* bytes, int length, WriteFailure failure,
                const char* what = "report error");
bool port_write(_hardware* device, const std::string& bytes, WriteFailure failure,
                const char* what = "report error");
// What takes a sign out of trouble (SignFamily::trouble_end): a write its
// line took whole (port_write clears its alert then), or its answer, which
// its driver reads and clears the alert on; a sign that answers only while
// it takes part in the sign checks (dhc_verify) is taken out by a write
// otherwise.
TroubleEnd trouble_by_write(const _hardware* device);
TroubleEnd trouble_by_answer(const _hardware* device);
TroubleEnd trouble_by_answer_when_verified(const _hardware* device);
// Drops what waits on a sign's line before a delivery of a sign that answers
// its frames (HX, a verifying Prolite sign): the answers to earlier frames
// that nobody read (the clock, a reset, the frames of other report modes,
// an answer that came after its time-out). Left there, the first of them
// would pass for the answer to the next frame that is read, and a sign that
// stopped answering would look alive for as many frames as it had answered
// before. The answers come while the line is paced: the wait for the pacing
// lets them arrive first. A read error ends it: the write that follows
// finds the failed line and reports it.
void drop_waiting_answers(_hardware* device);
// The failure of an HX or Prolite sign's write: in report mode 2 the sign is
// reported not connected (line_down), else the write is only logged.
WriteFailure report_mode_failure(int report_mode);
// Closes the port for a later reopen (reporting it); with `alert` also
// raises the device's system alert (once while the server shows the device
// in trouble: HardwareReportLineDown).
void port_failed(_hardware* device, bool alert);
// Whether the device's port is closed, so that the writer named has nothing
// to write to: the first write that finds it closed says so in the log, once
// until the port opens again. Raising the alert and opening the port again
// are the port walk's.
bool port_closed(_hardware* device, const char* writer);
// Keeps a text as the slot's line, byte for byte (a graphic name of the
// markup ends with a CR, which must stay); nothing without a line table. A
// text longer than the line (its row's line_size) is cut, with a log line.
void store_slot_line(_hardware* device, int slot, const char* text);
// The line size of a family that keeps a slot's text as its display record
// carries it and sends it later (SignFamily::line_size): the record's whole
// text. The longest alert with a colour and font for each character is
// some 2,400 bytes of markup, past the usual line's 511.
inline constexpr int kRecordTextLineSize = int(sizeof(_wtc::dwc_msg_buffer));
// Two upper-case hex digits of a byte.
std::string hex2(int value);
// Writes a family's sound command into the text of a sound step (size bytes
// with the NUL; SignFamily::sound), in place of what it held.
void sound_text(char* text, int size, const std::string& command);
// The device's attached-device address when it lies in 0-255, else `fallback`.
int address_or(const _hardware* device, int fallback);
// Keeps only the first `limit` characters of a sequence field of 31 bytes
// (stops at the first NUL).
std::string sequence_field(const char* field, int size, int limit);
// What the display record handed to a family runs: its sequence and sound.
inline SignRun run_of(const SignRecordText& record) {
    return SignRun{record.sequence ? record.sequence : "", record.sound};
}
// The run sequence of a delivery as the sign takes it: at most a sequence
// field's 31 digits, cut to the device's slot count.
std::string run_sequence(const _hardware* device, const SignRun& run);

}  // namespace signdriver

// The display's row of the signs with drivers of their own (the text signs
// and the RCD signs): they read the sign markup, through the node that owns
// them, and play the message's sound. A message the node never got (its
// client away, its queue refusing) is owed to its slot (forward_to_owner).
void text_sign_show(_hardware* device, int slot, int flags, int sound_code);
// The clear steps of those signs: the memory configuration and the default
// message in sign markup through the node that owns them, and the reset,
// which leaves the markup reset in their buffer. An RCD sign clears as they
// do: its driver frames the default text of slot 0 with the clear flag as
// the text of page "H" run alone.
inline constexpr unsigned kTextSignClearSteps = kClearMemory | kClearDefaultMessage | kClearReset;
void text_sign_clear(_hardware* device, const SignClear& clear);
// The node's own work on those signs (see SignFamily): the clock
// (ESC T with the time, its HHMM and the date), the run sequence, and the
// memory reset (ESC r), which an RCD sign does not take.
void text_sign_set_clock(_hardware* device, const SignClockTime& time);
void text_sign_run_sequence(_hardware* device, const char* sequence);
// Their run-sequence text (see SignFamily): ESC Q and a digit per slot, the
// labels those digits. A sign with an extra file names its page `extra`
// (0: none), which runs first when asked for.
std::string markup_sign_sequence_text(std::span<const int> slots, char extra, bool with_extra,
                                      std::string* labels);
std::string text_sign_sequence_text(const _hardware* device, std::span<const int> slots,
                                    bool with_extra, std::string* labels);
void text_sign_soft_reset(_hardware* device);
// Their sound step (SignFamily::sound): ESC S and the code for codes 1 and 2,
// with the code as result; any other code empties the text and gives 0.
int text_sign_sound(char* text, int size, _hardware* device, int code);
// The sign check of a sign that is asked nothing (a sign speaker): logged.
int text_sign_check_logged(_hardware* device);
// The HX and Prolite signs' steps, each through its family's writers: the
// status question, one read of its answer (1 answered, -1 none) and the test
// message of the current formatting in sign markup (sequence "0").
using MarkupSignWriter = int (*)(_hardware* device, const char* text, int slot, int flags, int mode,
                                 const SignRun& run);
using MarkupSignDataWriter = int (*)(_hardware* device, const char* text, int a, int b);
int markup_sign_check_ask(_hardware* device, MarkupSignWriter writer);
int markup_sign_check_answer(_hardware* device, MarkupSignDataWriter data_writer);
int markup_sign_test_message(_hardware* device, MarkupSignWriter writer);
// The node's display of a "VB" record of a sign that reads its messages
// another way (a sign speaker): the record is only logged.
void text_sign_record_logged(_hardware* device, const SignRecordText& record);
// The same for an RSS output, whose feed the server writes.
void rss_output_record(_hardware* device, const SignRecordText& record);

// The row every text sign's family starts from (the display of the sign
// markup through the node, the clear, the clock, the run sequence and its
// text, the memory reset), with the kinds it takes; a family's module sets
// or removes the steps that are its own.
constexpr SignFamily text_sign_row(int (*is)(int kind)) {
    SignFamily row{};
    row.is = is;
    row.show = text_sign_show;
    row.clear_steps = kTextSignClearSteps;
    row.clear = text_sign_clear;
    row.set_clock = text_sign_set_clock;
    row.run_sequence = text_sign_run_sequence;
    row.sequence_text = text_sign_sequence_text;
    row.soft_reset = text_sign_soft_reset;
    row.sound = text_sign_sound;
    row.system_alert = kSignSystemAlert;
    return row;
}
// The queued_update steps (SignFamily): a text sign's slots follow every
// text queued for it but a run sequence; a sign speaker's neither flashers
// alone.
int text_sign_queued_update(int flags);
int sign_speaker_queued_update(int flags);
// The rows of the signs this file's steps serve whole: a sign speaker, which
// is asked nothing at its check; an RSS output; an Inova sign; and the other
// text signs (the text signs and RCD signs no row before it takes), which
// share the row's steps alone.
extern const SignFamily algo_sign_speaker_family;
extern const SignFamily rss_output_family;
extern const SignFamily inova_sign_family;
extern const SignFamily text_sign_family;
