// Message-variable definitions: the list records of kind 6 that define a
// message variable ('#' launch values, '?' answer values), the kinds that
// decide how long a value may be, the person-name format and conversion
// codes, and the names of the system's own variables.
//
// A definition's look-up leaves the record in the list table's buffer, where
// callers read its scope, prompt, default text and format; the kind tests
// look at whatever record is there. Table failures read as "not defined";
// nothing is logged.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock.
#pragma once

// The system's own variable names, held once so that every part of the
// library fills and reads the same text.
namespace system_message_variables {
// Accepted as defined without a definition record.
inline constexpr const char* sent_to = "#Sent To";
inline constexpr const char* launch_pin = "#Launch Pin";
inline constexpr const char* multiple_choices = "#multiple_choices";
inline constexpr const char* multiple_answer = "#multiple_answer";
// Sender and recipient.
inline constexpr const char* sender = "#sender";
inline constexpr const char* recipient = "#recipient";
inline constexpr const char* sender_phone = "#sender_phone";
// Logical entries of distribution lists: the tested user's own ...
inline constexpr const char* sender_org = "#sender_org";
inline constexpr const char* sender_dept = "#sender_dept";
inline constexpr const char* sender_group = "#sender_group";
// ... and the acting user's organisation, department and group.
inline constexpr const char* active_org = "#active_org";
inline constexpr const char* active_dept = "#active_dept";
inline constexpr const char* active_group = "#active_group";
// Dates.
inline constexpr const char* yy_mm_dd = "#yy_mm_dd";
// Times.
inline constexpr const char* dtsec = "#dtsec";
inline constexpr const char* duration = "#duration";
// The current time as values.
inline constexpr const char* cur_dtsec = "#cur_dtsec";
inline constexpr const char* cur_dayofyear = "#cur_dayofyear";
inline constexpr const char* cur_yearday = "#cur_yearday";
inline constexpr const char* cur_year = "#cur_year";
// Message, node and device.
inline constexpr const char* language = "#language";
inline constexpr const char* deviceowner = "#deviceowner";
inline constexpr const char* subject = "#subject";
inline constexpr const char* body = "#body";
// The called party.
inline constexpr const char* dnis_lastname = "#dnis_lastname";
inline constexpr const char* dnis_firstname = "#dnis_firstname";
}  // namespace system_message_variables

// One kind of value and the longest value it keeps; `question_form` says
// whether the kind also exists with '?' in place of '#'.
struct message_variable_kind {
    const char* kind;
    int longest;
    bool question_form;
};
constexpr int MESSAGE_VARIABLE_KIND_COUNT = 17;
extern const message_variable_kind message_variable_kinds[MESSAGE_VARIABLE_KIND_COUNT];
// The longest value of a kind text (exact, whole text), -1 when the kind
// keeps its value whole.
int message_variable_kind_length(const char* kind);

// Record number of the definition of the variable, or 0. Nothing is asked
// of the table when the first 20 characters are blank or the name begins
// with neither '#' nor '?'.
int ListFindVariable(const char* name);
// The definition's record number after cutting the value (at least 31
// bytes) in place to the kind's length; 1 for the four names accepted
// without a record (the scope byte of the buffer then reads local); 0 when
// the variable is not defined.
int ListVariableDefinition(const char* name, char* value);
// Tests of the kind of the record in the list buffer.
int ListVariableIsDate();   // "#date", "?date", "#curdate", "?curdate"
int ListVariableIsValue();  // "#value", "?value"

// The person-name format code of a kind text (0 when it is none).
int ListPersonNameFormatCode(const char* kind);
// 1-11 a person-name format, 12 a date, 13 a time, 14 a dtsec, 15 a number,
// 0 plain text: how two values of the kind compare.
int ListVariableConversionCode(const char* kind);
// 1 for a person-name format word or exactly "#pin".
int ListKindIsNameOrPin(const char* kind);

// The settings of a variable in a stream: the first setting (0 when the
// stream holds no such variable), the second, third and fourth into the
// outputs (8, 0, 0 when none) and the value word (0 when none). Null outputs
// are skipped.
int StreamVariableSettings(long stream, const char* name, int* second, int* third, int* fourth,
                           long* value);
