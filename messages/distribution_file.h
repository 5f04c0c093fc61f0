// Distribution member files: before a message goes to a distribution list,
// the server writes the list's members, one PIN per line, into
// "/home/tollgar/record/Users/distr<.company>.<list>.txt" (the list name as
// the header stores it, blank-padded to 30), and the delivery code walks
// that file. The logical members come first, in the order of the staff key
// of the header's sort kind, then the included person entries in PIN order;
// excluded people and (unless the system keeps them) deactivated users are
// left out.
//
// The file is written under a temporary name in its folder and renamed, so
// a reader sees the old list or the new one, never a part; a list without
// members leaves no file. A list name that cannot name a file ('/', '\',
// "..", or a name shorter than its field) writes nothing and is logged.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock.
#pragma once

#include <functional>

// The list is the one in the distribution buffer (its name field). With a
// path buffer: the member file's path into it (bounded by size) and its size
// in bytes, -1 when there is none; nothing is written. Without: rebuilds the
// file and answers 0; -1 when the name cannot name a file, a read of the
// list's header, entries or users failed, or the file could not be written
// (the list then has no file: a reader never sees an old one).
long distribution_build_file_list(char* path, int size);

// The walk of a list's logical members, shared with the callers that reach
// a list's members one by one (a conference calls them).
struct _staff;

// The criteria of a list header after the sender's values took the place of
// the reserved names ("#sender_org", "#sender_dept", "#sender_group"); sort
// kind -1 when the list has no header.
struct distribution_criteria {
    int sort_kind = -1;
    char org[31] = "";
    char dept[16] = "";
    char klass[4] = "";
    char group[31] = "";
    bool unread = false;  // the header could not be read (sort kind -1)
};
// Reads the header of the list (it stays in the distribution buffer). The
// sender's values are taken only when sender_pin names a user.
distribution_criteria DistributionReadCriteria(const char (&list)[31], const char* sender_pin);
// Calls visit for each user of the system that the criteria select, in the
// order of the sort kind's staff key from the first user that matches, up to
// the first user outside them (a blank criterion matches nobody); sort kinds
// 0 and 1 reach every user of the system, 8 none. The staff walk runs in
// batch mode. visit may look up other users: the walk finds its place again.
// False when a read of the staff table failed and ended the walk early.
bool DistributionWalkLogicalUsers(const distribution_criteria& c,
                                  const std::function<void(const _staff&)>& visit);
// True when the user is deactivated and the system does not keep
// deactivated users in lists.
bool DistributionUserDeactivated(const _staff& s);
