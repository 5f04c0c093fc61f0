// Notes and QRV tracking: two side files of a message record in the record
// folder ("/home/tollgar/record/"), each registered as a voice-table record
// whose path field names the file and whose related field holds the message
// record number.
//
// A note is free text attached to a message when it is launched (owner kind
// 15), sent (16), replied to (17) or commented on (18); a message keeps at
// most one launch note, an earlier one becomes a comment note. The QRV
// tracking file holds one line per recipient of a launched message,
// "%d,%c,%d,%d,%s,%s,%s,%s,%s\n"; fields 1 to 4 are exactly 17 characters, so
// an answer rewrites them in place.
//
// A tracking file is opened for rewriting only when its path lies under the
// record folder; any other path is refused and logged. Failures are logged
// and never stop the caller.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the note PIN and the open tracking and reading
// files are plain globals too.
#pragma once

// Mode 1 reads the note of the kind into the text (its file size, -1 with an
// empty text when the file cannot be read); mode 0 writes the text as a new
// note (1 written, 0 not); mode 2 turns the launch note into a comment note.
int BannerCheckNotes(int mode, long record_number, int owner_kind, char* text, int size);
void BannerSetNotePin(const char* pin);

void BannerQRVStartTracking(int existing);
// Appends the recipient's line (the message record's PIN and acting PIN):
// 1 when the whole line is in the file; 0 when tracking is not open or the
// file refused the line (nothing of it stays in the file).
int BannerQRVWriteTrackingLine(int mode_digit, int status);
void BannerQRVStopTracking();
void BannerQRVUpdateTracking(int code);
int BannerQRVCancelMessage(long record_number, const char* text);
// Mode 16 opens the file of the current voice record, 18 closes it, any
// other reads on: 1 with the next unanswered recipient's PIN, 0 at the end.
int BannerQRVNextUnanswered(int mode, char* pin);
