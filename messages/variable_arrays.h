// The three working arrays of message variables (launch '#', answer '?',
// chain), the responder's PIN and the chain's answer letter.
//
// The arrays belong to the one thread that runs the message logic: no lock.
// Entries never move; a look-up scans the 50 entries in order and a new
// variable takes the lowest free entry (first name byte NUL). Names and
// kinds are blank-padded to 19 characters and compared whole. A find may
// change the array: a global variable not yet held is loaded into a free
// entry, and a local long-value reference (byte 1 and a record number) is
// replaced by the long text. Texts returned point into the array and stay
// valid until the array next changes.
#pragma once

#include "database/records/msgvar_record.h"

_msgvar* launch_variables();
_msgvar* answer_variables();
_msgvar* chain_variables();

void launch_decode_set(const char* name, const char* kind, const char* value, const char* pin);
void answer_decode_set(const char* name, const char* kind, const char* value, const char* pin);
void chain_decode_set(const char* name, const char* kind, const char* value, const char* pin);

// Index of the first entry named `name` (padded) or free; -1 when none.
int VariableArrayFreeSlot(const _msgvar* array, const char* name);
int VariableArrayFind(_msgvar* array, const char* name);
const char* VariableArrayValue(_msgvar* array, const char* name);
const char* VariableArrayPin(_msgvar* array, const char* name);
// Sets the value of the first entry of that name, the mark ignored.
void VariableArraySetValue(_msgvar* array, const char* name, const char* value);
void VariableArraysClear();
void ChainVariablesClear();

const char* LaunchVariablePin();
void LaunchVariableSetPin(const char* pin);
void LaunchVariableSetDestin(const char* text);
void LaunchVariableDelete(const char* name);
// Empties the launch and answer arrays, then sets "#destin" (kind "#destin",
// no PIN) to the current message's sign group.
void LaunchVariablesResetDestin();

void VariableSetResponderPin(const char* pin);
int VariableNameHasMark(const char* text);

char ChainAnswerLetter();
void ChainSetAnswerLetter(char letter);
