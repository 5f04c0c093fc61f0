// Small queries and upkeep on the message table for the command engine and
// the user administration: whether a launched instance of a message runs,
// ended or is absent; a user's unanswered messages; ACTIVE messages of a
// user on a subject; removing and reassigning a user's messages; the special
// sign-group names; the three interval values of a record; date records;
// a few text and time routines. PIN arguments are 11-byte fields as stored.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock.
#pragma once

#include <vector>

// 2 when an ACTIVE "ZX" instance of the name, directory and stream tag
// exists, 1 when it ended (or another instance of the message is ACTIVE), 0
// when none. Name (31) and tag (24) come padded; the directory is padded here.
int BannerCheckInstanceState(const char* directory, const char* unused, const char* name,
                             const char* stream_tag, const char* unused2);
// The record numbers of every ACTIVE "ZX" instance of the message (name and
// directory as text, padded here), whatever their stream tags, in the
// table's order; the record buffer, current record and key are left as
// they were.
std::vector<long> BannerActiveInstances(const char* directory, const char* name);
// 1 when an ACTIVE instance owned by the PIN awaits an answer; the record
// buffer, current record and key are left as they were.
int BannerUserHasUnansweredMessage(const char* pin);
// 1 when an instance owned by the PIN awaiting an answer was launched after
// the time (dtsec text); buffer, current record and key are kept.
int BannerUserHasUnansweredMessageAfter(const char* pin, const char* time);
// The number of ACTIVE messages of the owner with the subject.
int BannerCountActiveBySubject(const char* pin, const char* subject);
// Deletes every message record of the owner, except voice launches ("VL"),
// whose owner is cleared instead; the number of records changed.
int BannerDeleteUserMessages(const char* pin);
// Every message record of the old owner gets the new one; 0.
int BannerReassignOwnerPin(const char* old_pin, const char* new_pin);
// 1 when the sign group (as stored, 30 characters) is one of the special names.
int BannerIsSpecialSignGroup(const char* sign_group);
// The record's interval values when 1 to 300, else 4.
int BannerIntervalFirst();
int BannerIntervalSecond();
int BannerIntervalThird();
// Adds a "B" date record of the message record from start for seconds (0:
// open-ended); the add's result.
int BannerAddDateRecord(long message_record, const char* start, long seconds, const char* text);
// Replaces the dtsec text (12 bytes) by now when it lies before now.
void BannerStampNotBeforeNow(char* time);
// Text 1 copied (appended with the flag) and the other four appended, within
// size, trailing blanks removed.
void BannerJoinTextLines(char* buffer, int size, const char* t1, const char* t2, const char* t3,
                         const char* t4, const char* t5, int append);
// Seconds taken from a variable: mode 1 reads the command list's value, else
// the launch array's; durations as numbers, times as seconds from now.
long BannerVariableSeconds(int mode, const char* name, long default_value);

// Registers BannerDeleteUserMessages with the table services (user removal).
void instance_queries_register_services();
