// The server's display of a launched message: resolving a symbolic
// destination (a variable, a person's location) into a sign group, handing the
// message to every device it addresses (a display slot or the fifo, then the
// driver of the device's kind), and the outside-line routing rules that say
// which dial-out route may dial a number.
//
// Threads: the thread of tgserver-engine (the database node's work of the
// server). The last transfer group is a process-wide plain global, and the
// display works on the table buffers and the device list without a lock.
#pragma once

struct _hardware;

// Resolves the current message's destination into `output` (31 bytes) and
// its sign-group field; rewrites the message record (and for the location
// forms the stream's "#destin").
void display_resolve_destination(char* output);

// Hands the current message to the device (or every device when null).
void display_message(int new_launch, _hardware* device, int sequence, int sound_code,
                     int inbox_filter, const char* sign_group, int show_id_on, int show_id_off,
                     int stop_after_id, int load_a, int load_b, int* displayed,
                     const char* text_match, int ignored, int fifo, int force,
                     int text_match_option);
