// Sign verification, sign commands and small look-ups of the sign checks.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The write position and the reply
// reader are process-wide plain globals without a lock.
#pragma once

struct _hardware;

// Writes the verification requests, from the given device or from where the
// last call stopped; the device where the walk stands (null at the end). The
// reset flag forgets the walk position and returns null.
_hardware* board_verify_write(_hardware* device, int reset);
// Reads the answers: 1 when an answer was read, -1 on a time-out or read
// error, 0 otherwise. With a device only that one is read (waiting for its
// answer up to SIGN_VERIFY_TIMEOUT); without one the walk goes on from where
// it stopped. The reset flag forgets the walk position.
int board_verify(_hardware* device, int log, int reset);
// Verifies one sign: 1 when it answered. Without an answer and with mode 2
// its port is closed and the disconnection reported.
int banner_sign_verify(_hardware* device, int mode);

// Soft reset of a sign, through its family row (nothing for a kind whose
// family keeps no text to empty).
void banner_software_reset_sign(_hardware* device);
// The wait for a sign's answer to the check, which a family row's
// check_answer reads in steps (see SignFamily): when it started (dtsec, for
// the log; banner_monotonic_seconds, for the time-out, which a change of the
// wall clock must not move), whether one is under way and whether the last
// one ran out of time (SIGN_VERIFY_TIMEOUT). board_verify's reset forgets a
// wait under way; its walk stops after an answer that timed out.
struct SignCheckWait {
    long started = 0;
    long started_monotonic = 0;
    bool waiting = false;
    bool timed_out = false;
};
SignCheckWait& sign_check_wait();
// Tells this node's banner process that a sign stopped answering (a work-
// queue record "SE" with the sign's node).
void sign_check_report_silent(const _hardware* device);
// Sets the sign's clock from "HHMM" or "HHMMSS"; returns the seconds since
// midnight given to it.
long set_board_time_text(_hardware* device, const char* text);
// A test message to a sign during detection, formatted from records of its
// own with the mode (its abbreviation), the font and the colour letter (blank:
// every character 127 and the blank font): sent to slot 0, which is then
// marked as holding the test. Returns the driver's result.
int banner_detect_test_message(_hardware* device, const char* text, const char* mode,
                               const char* font, const char* colour, int blank);

// What a relay or contact module has sent, without waiting: the count read,
// 0 when nothing is waiting, -1 when the port is closed or failed.
int BannerReadDigitalRelay(_hardware* device, char* buffer, int size, int flag);
// 1 when the address holds text within 16 characters and the port within 6.
int BannerHasAddressAndPort(const char* address, const char* port);
