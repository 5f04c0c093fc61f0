// Distribution lists: a header ("DI") and person entries ("PE") that share
// the list's name in the distribution table. Membership is logical (the
// header selects users by organisation, department, group and class, as its
// sort kind says) or explicit (a person entry includes or excludes a user),
// and the explicit entry decides last. Lists also serve as access lists:
// a list, directory or message naming a restricting distribution list is
// usable only by its members.
//
// Everything works through the distribution table's one record buffer and
// reads users through the staff table's; the membership test puts back the
// staff record and the header it found. A failed request reads as "not
// found", except where a function says it answers -1 for it.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the view-by-organisation switch is a plain
// global.
#pragma once

// Record kinds of the distribution table.
inline constexpr const char* DIST_HEADER = "DI";
inline constexpr const char* DIST_PERSON = "PE";
inline constexpr const char* DIST_RECENT_PERSON = "PL";
inline constexpr const char* DIST_CODED_ENTRY = "RE";

// Person states of an entry.
constexpr int DIST_STATE_INCLUDED = 1;
constexpr int DIST_STATE_EXCLUDED = 2;

// Answers of the membership test.
constexpr int DIST_MEMBER = 1;
constexpr int DIST_NOT_MEMBER = 2;

// The sort kinds of a header: the staff key that orders the member file
// and the display name; the row with key -1 ends the table.
struct distribution_sort_kind {
    int staff_key;
    const char* display_name;
};
constexpr int DIST_SORT_KIND_COUNT = 9;
extern const distribution_sort_kind distribution_sort_kinds[DIST_SORT_KIND_COUNT + 1];

struct _dist;
struct _staff;
// The logical answer (1 member, 2 not) of a header with sort kind 2 to 7
// for the user, by the criteria its sort kind uses.
int DistributionLogicalMember(const _dist& header, const _staff& user);
// A person entry of the list for the user, in the given state (1 included,
// 2 excluded), filled whole into the record.
void DistributionFillPersonEntry(_dist& d, const char (&list)[31], const char (&pin)[11],
                                 const _staff& user, int state);

// 1 when a header of the name exists (it stays in the buffer); 0 for a blank name.
int DistributionListExists(const char* list);
// The same, and -1 when the table could not be read (whether the list
// exists is not known).
int DistributionListLookup(const char* list);
// The test of a restricting list: 1 when there is no such list (a blank name
// included) or the user is a member; 0 when the user is not, or when the
// list or the user's entry could not be read (the user may be the one it
// keeps out).
int DistributionRestrictionAdmits(const char* pin, const char* list);
// 1 member, 2 not a member. "SYSADMIN" is a member of every list and every
// user of a blank list name. A list or an entry of the user that could not
// be read answers 2: an unread entry may be the one that excludes the user
// (so does any other read of the tables that failed during the test; logged).
int DistributionIsMember(const char* pin, const char* list);
// 1 when the list exists and the user is a member.
int DistributionListHasMember(const char* list, const char* pin);
// 1 when the user is a member of the system's own distribution list.
int DistributionInSystemList(const char* pin);
// The state (1 or 2) of the user's first person entry in the list, or 0;
// -1 when the entries could not be read.
int DistributionPersonState(const char* pin, const char* list);
// 1 when the person entry of the PIN (as passed, padded to 10) exists; it is
// then current. 0 when there is none; -1 when the table could not be read
// (whether there is one is not known, and nothing may be added for it).
int DistributionFindPerson(const char* list, const char* pin);
// Opts the user in (adds an including entry) or out (deletes the including
// entry; an excluding entry stays, and the user stays out of the list); 0.
// Nothing changes when the user's entry could not be read.
int DistributionPersonAdditionalPeopleUpdate(const char* list, const char* pin, int opt_in);
// Appends "PIN," of every excluded entry to the text (bounded by size; the
// PIN as stored, blank-padded to 10); the list name may be trimmed or padded.
// The count of excluded entries, also those the text had no room for.
int DistributionExcludedPins(const char* list, char* text, int size);
// The list's person entries that are not excluded.
int DistributionCountMembers(const char* list);
// The list a user of the class stands for: the second list of the header for
// "LST" and "QRV" users (empty when there is no header), else the list
// itself, into result (31). 1 when the result holds text.
int DistributionResolveClassList(const char* class_code, const char* list, char* result);
// 1 when the entry of the kind and name exists.
int DistributionFindEntry(const char* kind, const char* name);
// 1 when the coded entry of the PIN (as passed) and code exists.
int DistributionFindCodeEntry(const char* pin, const char* code);
// Deletes every record the owner owns; the number deleted. Stops at the
// first delete that fails.
int DistributionDeleteOwnedRecords(const char* owner_pin);
// Rewrites the person entries of the old PIN with the PIN and names of the
// user in the staff buffer; 0.
int DistributionUpdatePersonEntries(const char* old_pin, const char* new_pin);
// The view-by-org switch takes the value when the list is one of the two
// view-by-org lists; answers the value.
int DistributionSetViewByOrg(const char* list, int value);
// 1 when the switch is on and the staff buffer holds a list-class user.
int DistributionViewByOrgApplies();
// "yes" for exactly "D", else "no".
const char* DistributionLetterDText(const char* text);
