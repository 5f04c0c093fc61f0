// Lists and list kinds: creation and update of list records, the look-ups by
// kind and name, the look-ups derived from them, the address text of audio
// groups and extensions, the audio state file and the group numbers of a
// message.
//
// Every operation works through the list table's one record buffer: a look-
// up leaves the record it reached there, and callers read the found record's
// fields from it. A look-up answers the record number of the list found or 0
// (nothing found, a failed request, a record of another system, kind or name,
// a closed table, or a link over which the record does not come back); it
// selects the caller's key again on its way out. Names are blank-padded to 30
// characters and compared whole. The finds pass through the list table's step
// filter (the rights test) unless the look-up says it is unfiltered.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the address text, the companion bytes, the
// switch, the tag and the group-number sinks are plain globals too.
#pragma once

#include <cstddef>

// List kinds (the kind byte of a list record).
enum list_kind : int {
    LIST_SIGN_GROUP = 1,
    LIST_DIRECTORY = 2,
    LIST_DEPARTMENT = 4,
    LIST_ORGANISATION = 5,
    LIST_VARIABLE = 6,
    LIST_ROOM = 11,
    LIST_SITE = 12,
    LIST_DIALLING_RULE = 13,
    LIST_GROUP = 14,
    LIST_AUDIO_GROUP = 18,
    LIST_OWNED = 19,
    LIST_ARCHIVE_DIRECTORY = 20,
    LIST_NAMED = 21,
    LIST_VALUE_ENTRY = 22,
    LIST_MULTI_AUDIO_SIGN = 23,
    LIST_FLOOR_PLAN_GROUP = 24,
    LIST_EXTENSION = 25,
    LIST_USER_LIST = 32,
    LIST_BUILDING_GROUP = 33,
};

// The owner list every new list gets.
inline constexpr const char* LIST_SYS_ADMIN_OWNER = "SYS ADMIN LIST";
// Bytes of the companion block kept beside the record buffer.
constexpr int LIST_COMPANION_SIZE = 548;

// ---- creation and update ----
// Adds a list of the kind: the name (at most length-1 characters) in both
// name fields, the description in both description fields, the owner, the
// owner list "SYS ADMIN LIST" and the class code at the class index ("MGR"
// for an index outside the class table). A directory gets its defaults.
// The add's result; 0 when the name is blank (nothing is added).
int CreateListType(int kind, const char* name, const char* owner, int length,
                   const char* description, int class_index);
// Rewrites the list in the buffer with a new stamp and description.
int UpdateListType(int kind, const char* name, const char* owner, int length,
                   const char* description);
// Pads the name fields, key text, owner and second list of the buffer.
void ListPadRecordFields();
// Copies a record (and the companion block with its word, when given) into
// the buffer, pads it and stamps it; an audio group or extension takes the
// module's address text.
void ListLoadRecord(const void* record, const void* companion);
// Copies the buffer (and companion block) out; for an audio group or
// extension the address text, else null.
const char* ListStoreRecord(void* record, void* companion);
// Adds an audio group with the delivery type of the index ("0"-"9", "A",
// "B"; "4" for any other index) or a sign group; class "DIR".
int ListCreateAudioGroup(const char* name, int delivery_index, const char* description);
int ListCreateSignGroup(const char* name, const char* description);

// ---- look-ups by kind and name ----
// Each answers the list's record number, or 0: no such list, or a read of
// the table that failed, which ListLookupFailed then tells (1) from an
// absence, for a caller that would add the list it did not find.
int ListLookupFailed();
int ListFindSignGroup(const char* name);
int ListFindDirectory(const char* name);            // upper case
int ListFindDirectoryUnfiltered(const char* name);  // upper case, no rights filter
int ListFindDepartment(const char* name);           // first 15 characters
int ListFindOwnerGroup(const char* name);           // organisation
int ListFindRoom(const char* room, const char* owner);
int ListFindRoomNumber(const char* room);
int ListFindSite(const char* name);  // first 15 characters
int ListFindGroup(const char* name);
int ListFindAudioGroup(const char* name);
int ListFindKind19(const char* name, const char* owner);
int ListFindArchiveDirectory(const char* name);  // upper case
int ListFindKind21(const char* name);
int ListFindFloorPlanGroup(const char* name);
int ListFindExtension(const char* name);  // upper case
int ListFindUserListByName(const char* name);
int ListFindUserList(const char* pin);
int ListFindBuildingGroup(const char* name);
int ListFindNameUnfiltered(int kind, const char* name);  // upper case, no rights filter
// The first multi-audio sign list that names the group as its second list.
int ListFindBySecondList(const char* name);
// The look-up of one kind by name on key 0, the name cut to `width`
// characters and blank-padded to 30: the pattern behind most of the above.
int ListFindKindName(int kind, const char* name, int width, bool upper);

// ---- derived look-ups ----
// The group when its class ranks at or below the class code's.
int ListFindSignGroupForClass(const char* name, const char* class_code);
int ListFindAudioGroupForClass(const char* name, const char* class_code);
// The directory when its class ranks at or below the class code's and the
// acting user is not refused by its restricting distribution list; 0 when
// the restricting list or the membership could not be read.
int ListFindDirectoryForUser(const char* name, const char* class_code);
// The site of the user with the PIN.
int ListFindUserSite(const char* pin);
// 1 when the directory exists and its option byte reads Y.
int ListDirectoryOptionIsYes(const char* name);
// The extension when its option byte reads Y.
int ListExtensionWithOption(const char* name);
// The room's record number, or 0.
int ListRoomRecord(const char* room);
// 1 when a list of the kind at or after the name and owner is usable by the
// acting user (blank restricting list, or the acting user is a member).
int ListFindUsable(int kind, const char* name, const char* owner);
// The number of organisations.
int ListCountOrganisations();
// 1 when the table holds a list like the one in the buffer (kind, name and,
// for rooms and kind 19 the owner, for dialling rules the key text); the
// buffer, the companion block and the key are left as they were.
int ListRecordExists();

// ---- small operations ----
// Cuts the name in place to the kind's significant width; the width plus one.
int ListNameLength(int kind, char* name);
// 1 for the placeholder sign-group names that stand for a location chosen
// at launch.
int ListIsLocationChoiceName(const char* name);
// The first word of the text that is a room number, into out: 1, else 0.
int ListFindRoomInText(const char* text, char* out, int size);
// The address text of the buffer's audio group or extension (at most 90
// characters, trailing blanks removed) in the module's address buffer.
const char* ListStreamAddress();
// Splits the module's address buffer into the buffer's address fields.
void ListSetStreamAddress();
// Sets the module's address buffer (at most 90 characters).
void ListSetAddressText(const char* text);
// Writes the number to the audio state file of the list in the buffer. A
// name that cannot name a file writes nothing (and is logged); write
// failures are otherwise ignored.
void ListWriteAudioState(int number);
// Renames the second list of every multi-audio sign list naming the old name.
int ListRenameSecondList(const char* old_name, const char* new_name);
char* ListDescriptionField();
char* ListDefaultTextField();
void ListSwitchClear();
void ListSwitchSet();
int ListSwitchValue();
void ListSetTag(const char* text);
const char* ListTag();

// ---- group numbers of a message ----
// Where the group numbers of a message go: the stream entry of a multi-audio
// sign (mode 0) or the sign-group and audio-group number lists of the
// message options (other modes). The stream and options code register them;
// until then nothing is written.
struct list_group_number_sinks {
    void (*stream_entry)(int record_number);
    void (*append_sign_group)(const char* item);
    void (*append_audio_group)(const char* item);
};
void ListSetGroupNumberSinks(const list_group_number_sinks* sinks);
// The sinks as set now, so one registrant can change its own entry.
list_group_number_sinks ListGroupNumberSinks();
// Walks a text of list record numbers each followed by a comma, passes over
// the current message's own groups and the location choices, hands the
// others to the sinks; the count of items walked. 0 when the first 10
// characters are blank.
int ListApplyGroupNumbers(const char* text, int mode);

// The companion block and its word (tests and the editing code).
unsigned char* ListCompanionBlock();
