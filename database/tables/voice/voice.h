// The voice-message table module (table 21, "VOIC"): one record buffer of
// `_voice`, the accessors of the table template and the voice files: the
// rule that turns a record or a stored name into a local path, the recording
// directories, the reference counting of shared recordings, the removal and
// renaming of a user's recordings, and the adders of the kinds of record the
// library writes.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock; so are the recording disks, the zap base and the last
// channel.
#pragma once

#include "database/records/voice_record.h"
#include "database/tables/core/record_files.h"

// The module's record buffer, null while the table is closed.
_voice* db_voice_record();

int db_voice_init();
int db_voice_close();
int db_voice_setkey(int key);
int db_voice_getcur();
int db_voice_setcur(int record_number);
int db_voice_pos();
int db_voice_verify(int result);
int db_voice_seterror();
int db_voice_add();
int db_voice_find();
int db_voice_read();
int db_voice_next();
int db_voice_prev();
int db_voice_delete();
int db_voice_write();
int db_voice_start();
int db_voice_next_raw();
int db_voice_start_raw();

// The local path of a stored name or of the current record's file. A text
// holding "record" is taken from that word on under the home directory (no
// ".." component); any other text is the record's directory, to which the
// folder and the file name of the current record are added. 0 with the path
// in output; -2 when no home directory is known; -1 for a name that would
// leave its folder.
int VoiceTranslateFileName(char* output, int output_size, const char* stored, int stored_size);

// The recording directories: RECORDDISKS, up to four paths; without it the
// HOME value. Answers how many were read (1 without the key).
constexpr int VOICE_RECORD_DISKS = 4;
int voice_load_record_disks();
// One of the recording directories ("" beyond those read).
const char* voice_record_disk(int index);
// The directory with the most free space (the first, as no free space is known).
void voice_pick_record_disk(char* output, int output_size);
// The path of a recording file: voice_format_message_file (core/record_files.h).

// Drops one reference of the current record; at none the record goes with
// its file (voice mail keeps its file: -1). 0, or -1 when the table refused
// the change (the file then stays) or a file could not be removed.
int voice_mail_delete_with_file();
// Releases the voice record of the current message and its shared
// recording; 1 when the record existed, else 0.
int db_voice_release_for_message();
// Removes a user's voice mail, greetings, recorded names and distribution
// greetings with their files.
void voice_delete_user_recordings(const char* pin);
int voice_count_user_messages(int state, const char* pin);
int voice_find_user_record(int owner_kind, const char* pin);
void voice_delete_user_prompts(const char* pin);
// Moves a user's records to the new PIN; greetings, names, distribution
// greetings and hang-up messages get files named after it. 1 when any
// record changed.
int VoiceRenameUserRecordings(const char* old_pin, const char* new_pin);

int db_voice_find_for_record(int owner_kind, int record_kind, const char* record_number,
                             const char* id);
int db_voice_find_for_recno(int owner_kind, int record_kind, long record_number);

int voice_add_recording(const char* directory, const char* ignored, const char* record_number,
                        const char* time_text, int owner_kind, int message_type,
                        const char* file_name, const char* pin, const char* second_pin,
                        const char* description);
int voice_add_recording_kind(const char* directory, const char* ignored, const char* record_number,
                             const char* time_text, int owner_kind, int record_kind,
                             const char* file_name, const char* pin, const char* second_pin,
                             const char* description);
int voice_add_message_recording(long record_number, const char* directory, const char* file_name,
                                const char* pin);
int voice_add_kind_d_record(const char* directory, const char* record_number, const char* pin);
int voice_add_kind_e_record(const char* directory, const char* record_number, const char* pin);
// 1 when the staff recording of the record number has a file, else 0.
int staff_recording_available(long record_number);
// Writes a message text as a media text file of the current message and
// records it.
void VoiceSaveMessageText(const char* text);
// The telephony channel of a phone port, 0 when none; its name into
// channel_name (when given).
int VoiceFindPhoneChannel(const char* port, char* channel_name, int size, long device_record);

const char* voice_session_id(const char* text, int mode);
void voice_drop_last_word(char* text, int size);
void voice_fix_doubled_home(char* path);
void voice_blanks_to_underscores(char* text);
