// Message streams: the stream-table records of one launched instance. The
// working arrays are written into a stream and loaded back from it; the
// pseudo-variables ('>' names) link the instance to its parent, the member
// messages of a list message, extra sign and audio groups and its note
// titles. Within one stream key 0 gives the '#' records, then the '>'
// records, then the '?' records.
//
// Every write of a variable goes through StreamAddLocalUpdateGlobal, so an
// undefined variable is not stored and a global or personal one lands where
// its scope says. Readers stop at the first record of another system code,
// stream or name and return what they have.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the working arrays and the stream hooks are
// process-wide plain globals too.
#pragma once

int StreamWriteLaunchVariables(const char* stream_tag, long stream, int delete_first);
int StreamWriteAnswerVariables(const char* stream_tag, long stream);
int StreamAddChainVariables(const char* stream_tag, long stream);
void WriteLinkStreamNumberData(const char* stream_tag, long stream, long parent);
void WriteListStreamNumberData(const char* stream_tag, long stream, long member);
void WriteMultiAudioSignStreamNumberData(const char* stream_tag, long stream, long list);
void WriteNoteTitlesToStreamNumberData(const char* stream_tag, long stream);

int StreamReadLaunchVariables(long stream, const char* name, char* value, int size, char* pin);
int StreamReadAnswerVariables(long stream, const char* name, char* value, int size);
int StreamReadChainVariables(long stream, const char* name, char* value, int size, char* pin);
long StreamGetLinkParent(long stream, char* text);
int StreamGetVariableText(long stream, const char* name, char* value, int size);
// 1 and the value of the first '#' record of the stream with that name, or
// (when kind is given) whose variable's definition has that kind; a long
// value comes back as its long text. 0 when the '#' records end.
int StreamFindLaunchVariable(long stream, const char* name, const char* kind, char* value,
                             int size);
// 1 and the value of the record with the stream tag (its stored 24-character
// form) and the name, the name's other mark tried second; else 0. Leaves
// key 0 selected.
int StreamReadVariableByTag(const char* stream_tag, const char* name, char* value, int size);

int StreamDeleteRecords(int stream);
// Deletes the message's stream when the record (made current) is of kind
// "SC"; StreamDeleteRecords' result, or 0.
int BannerDeleteSCStream(long message_record);
int StreamUpdateListRecords(int list_stream, int once);
int StreamUpdateListRecordsOfMessage();
// The key fields of the stream record buffer: system code "  A", blank
// stream number, name and PIN.
void StreamRecordResetKey();

// Extra sign and audio groups of an instance, one at a time: first, then
// next until 0, with no other use of the stream table in between.
long StreamFirstMultiAudioSignGroup(long stream, int kind);
long StreamNextMultiAudioSignGroup(long stream, int kind);

// What the stream code asks of the message options and the archive, which
// register it: the help, senders and recipients titles (which 0, 1, 2; null
// or empty: none) and the archiving of a finished instance (current message
// record). Until registered there are no titles and nothing is archived.
struct stream_hooks {
    const char* (*note_title)(int which);
    void (*archive_finished)();
};
void StreamSetHooks(const stream_hooks* hooks);
// The hooks as registered now, so a module can set its own entry and keep
// the others'.
stream_hooks StreamGetHooks();

// Registers the stream routines with the table services and the list
// module's group-number sinks.
void streams_register_services();
