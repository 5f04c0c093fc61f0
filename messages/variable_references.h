// Variable references in message texts: a mark ('#' launch, '?' answer)
// and a name written into the text. This module recognises a reference of a
// defined variable and remembers what its definition says (current_variable),
// cuts a text at its first answer reference, replaces a reference by values
// in four parallel texts, fills texts to a width and stores the four texts
// of the current message record into its line fields, turns the SETVARL
// entries of a message's command list into launch variables, and answers a
// few questions on the kind of the definition read last.
//
// A name ends at the first stop character (see reference_stops in the
// source) or after 20 characters, mark included; only a name with a
// definition is a reference. The shared texts below belong to the thread
// that runs the message logic: no lock.
#pragma once

// What the last successful parse found; every parse empties name, kind and
// prompt and clears the voice flag and the scope first.
struct current_variable_info {
    char name[21];          // the definition's name, trailing blanks removed
    char kind[21];          // its kind (a scope 4 kind naming a variable: that one's kind)
    int voice;              // 1 when a voice recording exists for the definition
    char prompt[21];        // prompt text, trailing blanks removed
    int prompt_code;        // prompt code byte
    int scope;              // variable_scope
    char default_text[81];  // default text as stored
};
extern current_variable_info current_variable;

// What follows the answer reference cut last (the reference and the rest).
extern char answer_rest_text[352];
// A value being assembled (350 characters and the NUL).
extern char variable_value_buffer[351];
// The last message text stored with a text given, as five lines of 69.
extern char message_text_parts[5][70];

// The longest text these routines keep, and the width of a work buffer.
constexpr int MESSAGE_TEXT_LENGTH = 345;
constexpr int MESSAGE_TEXT_WORK = 370;

// 0 when a reference of a defined variable starts at the position ('?'
// with the answer flag, '#' without), current_variable set; else 1.
int VariableParseReference(const char* position, int answer_flag);
// 1 when a '?' reference was found outside bars within the first 345
// characters: the text ends before it and answer_rest_text holds the rest.
int VariableCutAtAnswerReference(char* text);
// 1 when the current message's first text holds a '?' reference.
int BannerTextHasAnswerReference();
// Replaces the reference at `position` (the same in all four texts, each of
// 346 bytes) by the values; every value is cut to the length of the first.
void VariableSubstituteInTexts(int position, char* text1, char* text2, char* text3, char* text4,
                               const char* value1, const char* value2, const char* value3,
                               const char* value4);
// Appends up to `count` characters of the source while the buffer's length
// is below `limit` (the buffer holds limit + 1 bytes). 1 when the limit
// stopped the copy with non-blank source text left, else 0.
int TextAppendBounded(char* buffer, int limit, const char* source, int count);
// Stores the texts into the current message record's line fields; a null
// message text rebuilds all four from the shared parts, the answer tail and
// the record's own lines. 1 when that rebuild cut non-blank text.
int BannerStoreMessageText(const char* message, const char* second, const char* attribute1,
                           const char* attribute2);
// Adds the variables set by the current message's SETVARL entries to the
// launch array.
void BannerApplySetVarCommands();
// The exact placeholder "SENDER    " becomes the message's launched-by PIN.
void VariableResolveSender(char* recipient);
// 1 when the text is a person-name kind: selector 0 wants '#', 1 wants '?',
// any other no particular mark.
int VariableIsPersonNameKind(const char* kind, int selector);
// Tests of the kind of the definition in the list buffer.
int VariableKindIsDtsec();
int VariableKindIsDuration();
int VariableKindIsDateDayMonth();
// The option byte of the value-list entry of current_variable and
// variable_value_buffer, or the default.
int VariableValueListOption(int default_byte);
// Looks the definition's voice recording up (the voice table's current
// record is the recording when one exists); returns 0 whatever it finds.
int VariableVoiceLookup(long definition_record);
