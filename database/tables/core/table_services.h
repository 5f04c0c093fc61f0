// Services of the message support, the device layer and the command-list
// module that some table modules call. Those subsystems sit above the table
// layer, so they register their routines at start-up; until then each entry
// gives the answer noted beside it.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The table is a plain global without a lock, registered at
// start-up before the tables open.
#pragma once

#include "database/records/msgvar_record.h"

struct table_services {
    // ListUserMayUse: 1 when the logged-in user may use the list (default 1,
    // as with no user logged in).
    int (*list_user_may_use)(int kind_or_right, const char* name, const char* owner);
    // StreamDeleteRecords: deletes the stream records of a stream (default: nothing).
    int (*stream_delete_records)(int stream_number);
    // StreamUpdateListRecords (default: nothing).
    int (*stream_update_list_records)(int record_number, int flag);
    // BannerChooseKioskBrowser (default: nothing).
    int (*choose_kiosk_browser)();
    // command_list_operation_kind: the kind number of an operation code (default -1).
    int (*command_list_operation_kind)(const char* code);
    // message_option_block of the message support (default null).
    void* message_option_block;
    // DistributionResolveClassList: the list name a user's class and class
    // list stand for, into output (31); non-zero when it holds text
    // (default 0, not resolved).
    int (*distribution_resolve_class_list)(const char* class_code, const char* list_name,
                                           char* output);
    // PersonNameJoin: first and last name joined by one blank, trailing blanks
    // removed, into output (default: that join, done here).
    void (*person_name_join)(char* output, int size, const char* first, const char* last);
    // The text-to-speech voice of the voice selection: VoiceSetGender (default:
    // nothing), VoiceGetGender (default 0), VoiceGetLanguage (default
    // "english"), VoiceGetRate (default 0).
    void (*voice_set_gender)(const char* gender);
    int (*voice_get_gender)();
    const char* (*voice_get_language)();
    int (*voice_get_rate)();
    // BannerFindMediaRecord: the record number of the media-text voice record
    // of a message record and name, left current (default 0, none).
    long (*find_media_record)(long message_record, const char* name);
    // ListFindOwnerGroup: above 0 when the owner group (organisation) of
    // that name exists (default 0, none).
    int (*find_owner_group)(const char* name);
    // CreateListType: adds a list of the kind; the add's result (default 0,
    // nothing added).
    int (*create_list_type)(int kind, const char* name, const char* owner, int length,
                            const char* description, int class_index);
    // BannerDeleteUserMessages: deletes every message the PIN owns (default:
    // nothing, 0).
    int (*banner_delete_user_messages)(const char* pin);
    // DistributionDeleteOwnedRecords: deletes every distribution record the
    // PIN owns; how many (default: nothing, 0).
    int (*distribution_delete_owned_records)(const char* pin);
    // BannerRespondToMessage: records a response to the current message
    // record; mode 3 cancels it (default: nothing, 0).
    int (*banner_respond_to_message)(int mode, int code, long stream, long field, long pid,
                                     const char* responder, long value);
    // DistributionUserStatusList: the work-status list of the PIN into
    // output (31); non-zero when a name was written (default 0, none).
    int (*distribution_user_status_list)(const char* pin, char* output, int flag);
    // The 50 entries of the message support's launch-variable array
    // (default null, no variables).
    const _msgvar* (*launch_variable_array)();
    // ListCheckDialingRule: -1 the number may not be dialled, 1 dial it
    // unchanged, 0 dial it (perhaps shortened in the buffer) (default 0);
    // TABLE_DIALING_RULES_UNREAD when the rules could not be read.
    int (*check_dialing_rule)(char* number, int size, const char* node, int any_node);
    // HardwareCiscoMulticastFile of the device runtime: mode 8 copies the
    // path of the message's multicast list file into the buffer when it
    // holds something (default: no file, -1 for mode 8 and 0 otherwise).
    int (*cisco_multicast_file)(int mode, const char* text, long number, char* buffer, int size);
};

// Registers the services; null, or a null entry, restores the default.
void db_register_table_services(const table_services* services);
// The services as registered now, so a module can change its own entries
// and keep the others'.
table_services db_table_services();

// Calls through the registered services.
int table_list_user_may_use(int kind_or_right, const char* name, const char* owner);
int table_stream_delete_records(int stream_number);
int table_stream_update_list_records(int record_number, int flag);
int table_choose_kiosk_browser();
int table_command_list_operation_kind(const char* code);
void* table_message_option_block();
int table_distribution_resolve_class_list(const char* class_code, const char* list_name,
                                          char* output);
void table_person_name_join(char* output, int size, const char* first, const char* last);
void table_voice_set_gender(const char* gender);
int table_voice_get_gender();
const char* table_voice_get_language();
int table_voice_get_rate();
long table_find_media_record(long message_record, const char* name);
int table_find_owner_group(const char* name);
int table_create_list_type(int kind, const char* name, const char* owner, int length,
                           const char* description, int class_index);
int table_banner_delete_user_messages(const char* pin);
int table_distribution_delete_owned_records(const char* pin);
int table_banner_respond_to_message(int mode, int code, long stream, long field, long pid,
                                    const char* responder, long value);
int table_distribution_user_status_list(const char* pin, char* output, int flag);
const _msgvar* table_launch_variable_array();
// The dialling-rule answer for rules that could not be read: whether the
// number may be dialled is not known, so it is neither dialled nor given up.
constexpr int TABLE_DIALING_RULES_UNREAD = -2;
int table_check_dialing_rule(char* number, int size, const char* node, int any_node);
int table_cisco_multicast_file(int mode, const char* text, long number, char* buffer, int size);
