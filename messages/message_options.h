// The message options file: the settings of a message beyond its fixed
// record (extra sign, audio, building and floor-plan groups by list name,
// caller id, voice password, note titles, reply routing, screen templates,
// hyperlink and the fields of a CAP alert), one text file per message
// record under "/home/tollgar/record/", lines of a key, "=" and a value.
//
// BannerOptions is the only reader and writer of the file; the other
// operations work on the options block in memory: one working copy and one
// saved copy (the block of the message editing form). A value never carries
// a line end into the file (CR and LF are dropped on writing), and the file
// is kept from other users (mode 0640) because it may hold the voice
// password, whose value is never logged.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the options block is module-wide.
#pragma once

#include <cstdint>

constexpr int OPTION_GROUP_SLOTS = 200;
constexpr int OPTION_FLOOR_PLAN_SLOTS = 1000;

struct message_option_block {
    char sign_numbers[2400];
    char audio_numbers[2400];
    char building_numbers[2400];
    char floor_plan_numbers[12000];
    char jump_directory[31];
    char reply_directory[31];
    char reply_msg_name[31];
    char alt_reply_directory[31];
    char confirm_launch_hint[60];
    char hyperlink[1000];
    char default_locations[31];
    char audio_stream_deviceid[31];
    char sendto_var[20];
    char sendcc_var[20];
    char send2cc_var[20];
    char caller_var[20];
    char callee_var[20];
    char sign_names[OPTION_GROUP_SLOTS][31];
    int32_t sign_records[OPTION_GROUP_SLOTS];
    char audio_names[OPTION_GROUP_SLOTS][31];
    int32_t audio_records[OPTION_GROUP_SLOTS];
    char building_names[OPTION_GROUP_SLOTS][31];
    int32_t building_records[OPTION_GROUP_SLOTS];
    char floor_plan_names[OPTION_FLOOR_PLAN_SLOTS][31];
    int32_t floor_plan_records[OPTION_FLOOR_PLAN_SLOTS];
    char callerid[100];
    char help_note_title[51];
    char senders_note_title[51];
    char recipients_note_title[51];
    char video_deviceid_caller[31];
    char video_deviceid_callee[31];
    char voicepassword[100];
    char blackboard_template_id[200];
    char cap_event[500];
    char cap_event_code[10];
    char cap_fips[200];
    char cap_headline[160];
    char cap_description[500];
    char cap_instruction[500];
    char cap_parameters[500];
    char screen_template_destin[6][31];
};

// The working copy and the saved copy.
message_option_block& message_options();
message_option_block& message_options_saved();

// Modes 0 and 2 write the file from the working block; 1, 8, 9 and 10 read
// it (and copy the block to the saved copy); 3 deletes it. 1 after a
// successful read, else 0. Nothing is written or deleted in archive mode.
int BannerOptions(long message_record, int mode);
// The value of the n-th line (from 1) that begins with the key, bounded by
// size; empty when there are fewer such lines. Returns the value buffer.
char* BannerOptionLineValue(int n, const char* text, const char* key, char* value, int size);
// Add one group by name to the saved copy.
void BannerOptionsAddSignGroup(const char* name);
void BannerOptionsAddAudioGroup(const char* name);
void BannerOptionsAddBuildingGroup(const char* name);
// Appends " %ld," to a number list bounded by size.
void BannerAppendRecordNumber(char* list, int size, long record_number);
// Adds a floor-plan group to a message's options file.
void BannerOptionsAddFloorPlanGroup(long list_record, long message_record);
// The reply directory, reply message name or alternative reply directory
// of the message's options, read from its file into the working block.
const char* BannerOptionsReplyDirectory(long message_record);
const char* BannerOptionsReplyMessageName(long message_record);
const char* BannerOptionsAltReplyDirectory(long message_record);
// The extra sign and audio groups of the working block as ">multi_audio_sign"
// records of the current message's stream.
void BannerWriteMultiAudioSignStreams();
// 1 when the CAP fields were offered as launch variables.
int BannerLaunchCAPVariables();
// The help (1), senders (2) or recipients (3) note title.
void BannerNoteTitle(int which, const char* default_text, char* output, int size,
                     const char* existing, int keep);
// Replaces a device id in the message definitions and their options.
void BannerReplaceDeviceId(const char* old_id, const char* new_id);

// The text of one single key of the working block (its name without the
// "="), into out (size bytes); empty when the key is not one of the file's.
void banner_message_option_text(const char* name, char* out, int size);

// Registers the block with the table services, the note titles with the
// stream writer and the number lists with the list module's group sinks.
void message_options_register_services();
