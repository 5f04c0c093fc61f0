// Where a message variable's value lives, by the scope of its definition:
// the stream of one instance (local), one global record shared by the whole
// system and mirrored into a web file (global), or the personal-variable
// table keyed by a person's PIN and a key value (personal, with a copy in
// the stream). One write path stores a value by scope and carries it to the
// streams that share the instance's stream tag; the reads go by scope.
//
// Stream values of more than 51 characters live in the long-value table and
// the stream holds byte 1 and that record's number. Global and personal
// values keep 50 characters. Readers report absence as 0 with an empty
// value and log nothing; table write failures are logged and the operation
// goes on.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock; the read depth and the override switch are plain globals.
#pragma once

int StreamAddLocalUpdateGlobal(const char* stream_tag, long stream, const char* name,
                               const char* kind, const char* value, const char* pin,
                               const char* key_default);
int StreamStoreGlobalVariable(const char* name, const char* value);
// Writes the web file of the global record in the stream record buffer.
void GlobalVariableWriteWebFile();
int StreamReadGlobalVariable(const char* name, const char* expected, char* value, int size,
                             char* pin);
int StreamReadVariable(long stream, const char* name, char* value, int size, char* pin);
int StreamReadLocalVariable(long stream, const char* name, const char* expected, char* value,
                            int size, char* pin);
int PersonalVariableFind(const char* person_pin, const char* name, const char* key);
int GlobalMessageVariableCompare(long stream, const char* control, const char* activation,
                                 char* value, int size, const char* person_pin);
int MessageActivationControlPasses(long stream, const char* control, const char* activation,
                                   char* value, int size, const char* person_pin);
int StreamGetVariableOrCopy(const char* stream_text, char* value, int size, const char* name,
                            char* pin);
int CommandListSetVarValue(const char* name, char* value, int size, char* pin);

// The override file's presence is decided once per process; tests forget it.
void ActivationOverrideReset();
