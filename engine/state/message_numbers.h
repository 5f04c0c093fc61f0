// The message numbers 1 to 999 that the node gives its messages: a number
// freed is given again only after the reuse delay ("-msgi", banner_message_reuse).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The freed numbers are a process-wide
// plain table without a lock.
#pragma once

// Message numbers 1 to 999. Allocating (free_flag 0) writes "%d" into
// `number` and "%6d" into `padded` (7 bytes); freeing (free_flag non-zero)
// takes the number from `number`. All numbers in use: both texts empty
// (padded: six blanks) and an error line.
void find_message_number(char* number, char* padded, int free_flag);
// Marks a number (1 to 999) in use: a message that keeps its number.
void banner_message_number_take(int number);
// Every number free again (each engine start).
void banner_message_numbers_reset();
// Gives the current message (the message record's buffer, the current
// record) its number and writes it in decimal to `text` (at least 12
// bytes): the number the record holds, or one taken from the numbers,
// stored as the message's "#msgnum" variable and in the record, which is
// written, so that every text of the message shows the one number and the
// message's stop frees it. `launching`: a number the record holds is marked
// in use again (no other launch may take it). Every number in use: `text`
// empty. 0, or 1 when the message record could not be written.
int message_number_assign(char* text, bool launching);
// Frees the current message record's number, when it has one, and marks the
// record's number as released.
void banner_release_message_number();
