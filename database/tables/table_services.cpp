// The registered services that some table modules call (see
// table_services.h), and the calls that fall back to each entry's default
// while nothing is registered.
#include "database/tables/table_services.h"

namespace {
table_services g_services{};
}

void db_register_table_services(const table_services* services) {
    g_services = services ? *services : table_services{};
}

int table_list_user_may_use(int kind_or_right, const char* name, const char* owner) {
    return g_services.list_user_may_use ? g_services.list_user_may_use(kind_or_right, name, owner)
                                        : 1;
}

int table_stream_delete_records(int stream_number) {
    return g_services.stream_delete_records ? g_services.stream_delete_records(stream_number) : 0;
}

int table_stream_update_list_records(int record_number, int flag) {
    return g_services.stream_update_list_records
               ? g_services.stream_update_list_records(record_number, flag)
               : 0;
}

int table_choose_kiosk_browser() {
    return g_services.choose_kiosk_browser ? g_services.choose_kiosk_browser() : 0;
}

int table_command_list_operation_kind(const char* code) {
    return g_services.command_list_operation_kind ? g_services.command_list_operation_kind(code)
                                                  : -1;
}

void* table_message_option_block() {
    return g_services.message_option_block;
}

int table_distribution_resolve_class_list(const char* class_code, const char* list_name,
                                          char* output) {
    return g_services.distribution_resolve_class_list
               ? g_services.distribution_resolve_class_list(class_code, list_name, output)
               : 0;
}
