// The company (time-share tenant) name and its derived forms, the program-type
// code of the running suite program, and the yes/no convention of option bytes.
//
// Threads: the company name and its forms, the program type and the switches
// are plain globals without a lock, written by the thread that runs the node or
// server work (the banner main sets the company and, at each start, the program
// type; the system-parameter read sets the company) and read by any thread.
// tgsign's GUI thread sets the program type before the banner thread starts,
// and the banner main writes the same value again while the GUI thread may be
// logging, which reads it for the verbose log's file name.
#pragma once

// Code of the running suite program, one bit per program (4 until start-up;
// the desktop client sets 1024, the banner program).
extern int program_type;

void TimeShareSetName(const char* name);
int TimeShareActive();
const char* TimeShareGetName();
const char* TimeShareGetDotName();
const char* TimeShareGetUrlOption();
const char* TimeShareGetNameBlank();
const char* TimeShareGetNameDot();
const char* TimeShareGetNameDot2();
const char* TimeShareGetDashName();
const char* TimeShareGetNameSlash();
const char* TimeShareGetSlashName();
const char* TimeShareGetCompanyOption();
void TimeShareAppendDotName(char* text, int size);
void TimeShareInsertName(char* path, int size, char separator);
int TimeShareSetDisabled(int disabled);

// 1 for the byte 1, '1', 'Y' or 'y'; else 0.
int flag_is_yes(int byte);
char* program_type_name(long program_type_bit, char* output, int size, int prefix);
int cepstral_read_setting(const char* voice, const char* item, char* buffer, int size);
// The library flag: 1 at start, 0 once cleared. The suite's server programs
// clear it; nothing in this tree's programs reads it.
void support_flag_clear();
int support_flag();
