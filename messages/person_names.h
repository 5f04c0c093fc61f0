// Person names in the form a message variable asks for: first name and
// last initial, last name and first initial, initials, title and last name
// and the others. The form comes from the definition read last (its format
// code or its kind word) and the person from a PIN of the staff table or,
// for callers from outside, from the current customer record. The small
// formatters take the name fields as stored (they may carry trailing
// blanks) and bound their result by the size given.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock.
#pragma once

// The name of the PIN's user (or, with the customer flag, the current
// customer's) in the form of the definition's format code; empty when the
// PIN is no user and the flag is 0.
void VariableFormatPersonName(const char* pin, char* out, int size, int customer_flag);
// 1 and the current user's name in the form of the definition's kind word
// (cut to 30 characters); 0 and "last, first" for any other word or a name
// without a definition. A null name uses the definition in the list buffer.
int VariableFormatStaffName(const char* name, char* out, int size);
// The current user's last name, ", " and first name; returns 0.
int StaffNameLastFirst(char* out, int size);

char* PersonNameJoin(char* out, int size, const char* first, const char* last);
void PersonNameFirstLastInitial(char* out, int size, const char* first, const char* last);
void PersonNameLastFirstInitial(char* out, int size, const char* first, const char* last);
// The formatters without a size write at most 99 characters.
void PersonNameInitials(char* out, const char* first, const char* last, const char* middle);
void PersonNameTitleLast(char* out, const char* title, const char* last);
void PersonNameTitleFull(char* out, int size, const char* title, const char* first,
                         const char* last);
void PersonNameTitleOrDefault(char* out, const char* title, const char* fallback, const char* name);
// Appends " <address>" when the current user's address holds text.
void StaffAppendAddress(char* text, int size);
// The first character of the first text, then the second text.
void TextInitialAndRest(char* out, int size, const char* first, const char* second);

// Registers PersonNameJoin with the table services.
void person_names_register_services();
