// Command-list actions that change one user's settings or one device's
// assignment: voicemail greeting, call forwarding, delivery devices, sign
// and audio group, a pager's transmitter, text devices, the message of a
// wireless button, whiteboard status and call-at location. Each checks its
// operands against the staff, list, hardware or input table, rewrites one
// record and logs the outcome; a refusal is one log line and changes nothing.
#pragma once

// The greeting code of a greeting name (case ignored, compared over the
// length of each name, first match wins); 0 when none matches.
int voicemail_greeting_code(const char* greeting);

void execute_set_voicemail_greeting(long instance, const char* a, const char* pin_a,
                                    const char* greeting);
void execute_forward(long instance, const char* a, const char* pin_a, const char* b,
                     const char* pin_b);
void execute_change_delivery(const char* acting_pin, const char* pin, const char* switch_text);
void execute_change_location(const char* pin, const char* sign_group);
void execute_change_audio_group(const char* pin, const char* audio_group);
void execute_change_pager_location(const char* pager_name, const char* transmitter);
// row: the operation-table row of the line's code (CHGCPG, CHGIPG or CHGMAP).
void execute_change_text_device(const char* pin, const char* device, int row);
void execute_change_button_message(const char* directory, const char* message, int button,
                                   int key);
void execute_change_whiteboard_status(const char* a, const char* pin_a, const char* status);
void execute_change_call_at(const char* a, const char* pin_a, const char* name);
