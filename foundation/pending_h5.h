// Temporary declarations of foundation routines (see pending_h5.cpp).
#pragma once

extern int program_type;
char* datetime_now_dtsec(char* output);
const char* log_get_last_line();
void log_clear_last_line();
int diagnostic_label_enabled(const char* label);
const char* SystemGetSocketAddress(char* buffer, int size);
void repair_note_submit(const char* note);
void SystemDatabaseLock();
void SystemDatabaseUnlock();
void SystemWriteNodeFile(const char* node_name, const char* text);
int argument_get_value(int index, int argc, char** argv, char* output, int size);
void TimeShareSetName(const char* name);
int flag_is_yes(int byte);
