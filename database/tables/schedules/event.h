// The event table module (table 27, "EVNT"): one record buffer of `_event`,
// the accessors of the table template and the events this library knows
// (voice calls, audio intervals, locator checks, camera recordings): their
// adders, look-ups and deletion walks. The same module writes the voice-mail
// log and names colours.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/event_record.h"

// The module's record buffer, null while the table is closed.
_event* db_event_record();

int db_event_init();
int db_event_close();
int db_event_setkey(int key);
int db_event_getcur();
int db_event_setcur(int record_number);
int db_event_pos();
int db_event_verify(int result);
int db_event_seterror();
int db_event_add();
int db_event_find();
int db_event_read();
int db_event_next();
int db_event_prev();
int db_event_delete();
int db_event_write();
int db_event_start();
int db_event_next_raw();
int db_event_start_raw();

// A voice call of the current message and work-queue records: mode 0 kind 7
// "A"; otherwise kind 8 "I", or 9 "J" for mode 1 (retry allowed) while a kind
// 8 event of the message exists. Due after the redispatch delay (2 seconds
// with short_delay). 0, or -1 when the add failed.
int EventVoiceCallAdd(int mode, const char* code, int short_delay, int no_retry);
// The next interval of the current message, due in the given seconds. 0.
int EventAudioIntervalAdd(long seconds);
// A locator check of the current input record, due in 4 seconds. 0.
int EventLocatorAdd(long parent_record);
// The end of the current hardware record's camera recording, due after the
// current message's duration (300 seconds when it has none); answers the
// event table's current record number.
int EventCameraCancelActiveRecord();
// 1 when an event of the type exists for the parent record, else 0.
int EventExistsForParent(long parent_record, const char* type);
// Deletes every event of the type for the parent (0: a blank parent) and
// answers how many; for "A" and "I" then stops the call of the message.
int EventDeleteByParentRecord(long parent_record, const char* type);
// Deletes every event of the kind of the current system. 0.
int EventDeleteAllOfKind(int kind);
// Deletes the voice-call event of the type for the message record and the
// current message's owner, and the "DC" or "DS" work-queue record it names.
void EventCheckStopPBXEventByParentRecord(long message_record, const char* type);
// The record number of the kind 8 event of the message and the current
// message's owner, else 0.
int EventFindVoiceCallOfMessage(long message_record);

// Appends one line to a voice-mail log: kind 1 deleted, 2 saved, 3 new
// message of a PIN; 4 a voice file that could not be deleted. Other kinds,
// or no log path, write nothing.
void VoiceMailLogEvent(int kind, const char* pin_or_file, const char* caller,
                       const char* message_time, const char* log_path);

// The given text when flag is 0 or the index is 0, 141 or 142; else the
// colour name of the index (0 to 142).
const char* color_name_or_default(int flag, int index, const char* text);
