// Command-list launch and message-record routines: the chained launch of a
// message by a command list (with the test that it is not already active up
// the chain of link parents), the refusal of a scheduled kind, and three
// small routines over message texts and records.
//
// Threads: the thread of tgserver-engine (the database node's work of the
// server). The link parent and the change reporter are process-wide plain
// globals without a lock.
#pragma once

// The link parent (a message record's stream) of the message being chained.
extern long banner_link_parent;

int command_list_message_active();
void spawn_command_list_message();
void report_cannot_launch_sc();
// The change hook after a message record was added or changed: 1 when the
// change is reported (the command lists of launch and close then run), 0
// when not. The library reports none; the server's engine registers its own
// reporter (null restores the library's).
int notify_message_added(long record, int mode);
using message_change_fn = int (*)(long record, int mode);
void notify_message_added_register(message_change_fn reporter);
// Overwrites the first ETX with NUL; the text after it (or the text's end).
char* skip_to_etx(char* text);
int BannerCopyMessageLines(long source_record);
long text_leading_number(const char* text);
