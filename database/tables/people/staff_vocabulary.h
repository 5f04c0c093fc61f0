// The staff vocabulary: the user class, call-at, directory listing, title
// and asset tables with the conversions between their codes, names and
// indexes, the system users, and the forms in which a user's name is shown
// (with title, first-last or last-first, with the supervisor chain).
//
// Threads: the conversions between codes, names and indexes are constant tables
// and serve any thread; the name forms read the staff table's buffer and belong
// to the one thread of a process that runs its node or server work (the banner
// thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command).
#pragma once

// User classes: the index is also the rank (a lower index ranks higher).
constexpr int STAFF_CLASS_COUNT = 33;
extern const char* const staff_class_codes[STAFF_CLASS_COUNT];
extern const char* const staff_class_names[STAFF_CLASS_COUNT];
// Call-at codes and their names, paired by position.
constexpr int STAFF_CALL_AT_COUNT = 9;
extern const char* const staff_call_at_codes[STAFF_CALL_AT_COUNT];
extern const char* const staff_call_at_names[STAFF_CALL_AT_COUNT];
// The system users; the first is the alert sender "SYSALERT  ".
constexpr int STAFF_SYSTEM_USER_COUNT = 6;
extern const char* const staff_system_users[STAFF_SYSTEM_USER_COUNT];
// The system administrator's PIN, blank-padded to 10.
inline constexpr const char* STAFF_SYSADMIN_PIN = "SYSADMIN  ";

// Index of a class code (compared up to its NUL); -1 when absent; 32 ("DIR")
// for a code without text within 4 characters.
int staff_class_index(const char* code);
// The code whose class name is the text, else the text when it is a code,
// else "DIR".
const char* staff_class_code_for_name(const char* text);
// The class name of a code; "User Directory" when absent.
const char* staff_class_name(const char* code);
// 1 for the two list classes, "LST" and "QRV".
int staff_class_is_list(const char* code);

// The name of a call-at code; "Work" when absent.
const char* staff_call_at_name(const char* code);
// Index of the first call-at name that begins with the text (case ignored,
// trailing blanks removed, at most 49 characters); -1 when none or empty.
int staff_call_at_index(const char* name);

// Directory listing: index of a listing character (1 for 1, '1', 'Y', 'y';
// 2 for 2, '2', 'U', 'u'; 3 for 3, '3'; else 0), its code and its name, and
// the index of the first name that begins the text (0 when none).
int staff_listing_index(int character);
const char* staff_listing_code(int character);
const char* staff_listing_name(int character);
int staff_listing_index_of_name(const char* text);

// The title (trailing blanks removed) or, for a known abbreviation, its full
// form, into output of size bytes.
char* staff_title_full_name(const char* title, char* output, int size);
// The same with the asset table, and an asset code's index (0 when absent).
char* staff_asset_name(const char* code, char* output, int size);
int staff_asset_index(const char* code);
// From the current user's title: "Mr." sets the gender "M" and answers 'M';
// "Mrs." or "Ms." set "F" and answer 'F'; any other title answers 1 and
// leaves the gender.
int staff_gender_from_title();
// Splits a full name (trailing blanks removed in place) at its last blank:
// the words before it into first_part (19) and the last word (at most 18
// characters) into last_word (19); both empty when there is no blank.
void staff_split_full_name(char* full_name, char* first_part, char* last_word);

// Writes the display name of the current user into output (size bytes); see
// staff_vocabulary.cpp. Answers the depth of the supervisor walk, 0 when no
// walk was made.
int staff_display_name(void* record_copy, int record_number, char* output, int size,
                       const char* chain_text, const char* deep_chain_text, int long_form, int mode,
                       int reread, int with_title);
