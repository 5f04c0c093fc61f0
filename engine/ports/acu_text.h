// The ACU text protocol: one line of backslash-separated NAME=value fields
// that tells an autonomous control unit of a message's launch or reply,
// closed by a position-weighted hash and "~", written to the ACU's port or
// handed to the node that owns it.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The message group lists are
// process-wide plain globals without a lock.
#pragma once

struct _hardware;

inline constexpr int ACU_TEXT_SIZE = 4000;
inline constexpr int MESSAGE_GROUP_COUNT = 200;

// The current message's sign and audio groups (31 characters each; the first
// empty entry ends a list): filled by the launch, emptied by the stop.
struct MessageGroupLists {
    char sign[MESSAGE_GROUP_COUNT][31];
    char audio[MESSAGE_GROUP_COUNT][31];
};
MessageGroupLists& message_group_lists();

// Mode 4 is a launch, any other mode a reply (mode 0 adds the answer
// variables). The data is only logged.
void send_to_acu_device(_hardware* device, const char* data, int slot, int mode);
// Appends NAME=value and a backslash (trailing blanks of both removed); a
// value without text is left out. 0, or -1 when the field did not fit.
int acu_append_field(char* text, int size, const char* name, const char* value);
// The number as decimal text in the buffer (size bytes); the buffer.
char* acu_number_text(long number, char* buffer, int size);
// The sum over the text of (position + 1) x (byte as a signed 8-bit value).
long acu_text_hash(const char* text);
