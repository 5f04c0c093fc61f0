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
// Frees the current message record's number, when it has one, and marks the
// record's number as released.
void banner_release_message_number();
