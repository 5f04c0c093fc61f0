// Services of the message support, the device layer and the command-list
// module that some table modules call. Those subsystems sit above the table
// layer, so they register their routines at start-up; until then each entry
// gives the answer noted beside it.
#pragma once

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
};

// Registers the services; null, or a null entry, restores the default.
void db_register_table_services(const table_services* services);

// Calls through the registered services.
int table_list_user_may_use(int kind_or_right, const char* name, const char* owner);
int table_stream_delete_records(int stream_number);
int table_stream_update_list_records(int record_number, int flag);
int table_choose_kiosk_browser();
int table_command_list_operation_kind(const char* code);
void* table_message_option_block();
int table_distribution_resolve_class_list(const char* class_code, const char* list_name,
                                          char* output);
