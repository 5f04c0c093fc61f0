// The registered services that some table modules call (see
// table_services.h), and the calls that fall back to each entry's default
// while nothing is registered.
#include "database/tables/core/table_services.h"

#include "foundation/strings.h"

namespace {
table_services g_services{};
}

void db_register_table_services(const table_services* services) {
    g_services = services ? *services : table_services{};
}

table_services db_table_services() {
    return g_services;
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

void table_person_name_join(char* output, int size, const char* first, const char* last) {
    if (g_services.person_name_join) return g_services.person_name_join(output, size, first, last);
    if (!output || size < 1) return;
    string_copy_max(output, first ? first : "", size);
    string_append_max(output, " ", size);
    string_append_max(output, last ? last : "", size);
    string_trim_blanks(output);
}

void table_voice_set_gender(const char* gender) {
    if (g_services.voice_set_gender) g_services.voice_set_gender(gender);
}

int table_voice_get_gender() {
    return g_services.voice_get_gender ? g_services.voice_get_gender() : 0;
}

const char* table_voice_get_language() {
    return g_services.voice_get_language ? g_services.voice_get_language() : "english";
}

int table_voice_get_rate() {
    return g_services.voice_get_rate ? g_services.voice_get_rate() : 0;
}

long table_find_media_record(long message_record, const char* name) {
    return g_services.find_media_record ? g_services.find_media_record(message_record, name) : 0;
}

int table_find_owner_group(const char* name) {
    return g_services.find_owner_group ? g_services.find_owner_group(name) : 0;
}

int table_create_list_type(int kind, const char* name, const char* owner, int length,
                           const char* description, int class_index) {
    return g_services.create_list_type
               ? g_services.create_list_type(kind, name, owner, length, description, class_index)
               : 0;
}

int table_banner_delete_user_messages(const char* pin) {
    return g_services.banner_delete_user_messages ? g_services.banner_delete_user_messages(pin) : 0;
}

int table_distribution_delete_owned_records(const char* pin) {
    return g_services.distribution_delete_owned_records
               ? g_services.distribution_delete_owned_records(pin)
               : 0;
}

int table_banner_respond_to_message(int mode, int code, long stream, long field, long pid,
                                    const char* responder, long value) {
    return g_services.banner_respond_to_message
               ? g_services.banner_respond_to_message(mode, code, stream, field, pid, responder,
                                                      value)
               : 0;
}

int table_distribution_user_status_list(const char* pin, char* output, int flag) {
    if (output) output[0] = 0;
    return g_services.distribution_user_status_list
               ? g_services.distribution_user_status_list(pin, output, flag)
               : 0;
}

const _msgvar* table_launch_variable_array() {
    return g_services.launch_variable_array ? g_services.launch_variable_array() : nullptr;
}

int table_check_dialing_rule(char* number, int size, const char* node, int any_node) {
    return g_services.check_dialing_rule
               ? g_services.check_dialing_rule(number, size, node, any_node)
               : 0;
}

int table_cisco_multicast_file(int mode, const char* text, long number, char* buffer, int size) {
    if (g_services.cisco_multicast_file)
        return g_services.cisco_multicast_file(mode, text, number, buffer, size);
    return mode == 8 ? -1 : 0;
}
