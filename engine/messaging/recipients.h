// Paging and recipient distribution on the server: a page's new message
// record, the files that tie a launch to its selection of users and to the
// message ids of an outside badge system, the paging encoder's status reply,
// and the expansion of a distribution list into the people who receive a
// message (the recipient table).
#pragma once

inline constexpr int RECIPIENT_TABLE_SIZE = 50;
inline constexpr int SELECTION_BUFFER_SIZE = 50000;

// The page text of the current message for the pager type (its kind code)
// into the output: 1 when it holds text. The launch variable "#pin" goes
// into the work-queue record's guon field.
int format_page_message(long stream, const char* caller_id, const char* letter,
                        const char* pager_type, char* output, int output_size);
// Adds an instance of the current message (prepared as a launch, launched
// by "SYSADMIN", its number field at 1344 set to 1) for a page: 1, or 0
// with the engine's error logged for the name when the add failed.
int page_spawn_new_message(const char* name);
// Operations 1 (read the launch list), 3 (move it to its per-sender name and
// index it), 8 (1 when the current staff member is not in the selection) and
// 22 (rename a launch list). A name part that is not one path component is
// refused with a log line and the operation does nothing (answers 0).
int user_list_files(int operation, long record, const char* text, const char* list_name,
                    const char* second_text);
// Operations 6 (new id), 8 (record of an id) and 11 (id of a record).
long vocera_message_ids(int operation, char* output, int output_size, const char* text,
                        long message_id, char* second_output, int second_size);
// Copies up to the next comma (at most size - 1 characters); the position
// after the comma, or the end of the text.
const char* csv_next_field(const char* text, char* output, int size);
int pocsag_status_mode(void* unused, const char* reply);
int pocsag_status_queue(void* device, const char* reply);
// Mode 0 adds the staff record number unless present or the table is full
// (0); mode 8 tells whether it is present; other modes give 0.
int recipient_record_seen(long staff_record, int mode);
// Expands a recipient into people (modes 0 to 6; 0 empties the table).
void banner_send_to_all_recipients(int mode, const char* original_pin, const char* recipient_pin,
                                   int skip, int tracking, int delivery_flag, int option_source);

// The recipient table and the options of the current expansion.
struct RecipientState {
    long table[RECIPIENT_TABLE_SIZE];
    int count;  // accepted in the last expansion, stored or not
    char check_duplicates, clear_label, desktop_delivery;
    char list_name[31];
};
RecipientState& recipient_state();
// The selection buffer read by operation 1.
const char* recipient_selection();
