// Renaming a list across every table that refers to it by name: inputs,
// lists, classes, devices, signs, messages with their options files, users,
// sort and distribution records. Selector 35 carries a changed device id
// into command lists, groups, alarm points and message options. The caller
// renames the list record itself. The address continuation and group text of
// the marked multi-audio sign lists and floor-plan groups follow a change the
// same way.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock.
#pragma once

// Selector of ListRenameReferences for a device id.
constexpr int LIST_RENAME_DEVICE_ID = 35;

// Names as the records store them (blank-padded to 30); equal names and
// other kinds change nothing. 0.
int ListRenameReferences(int kind, const char* old_name, const char* new_name,
                         const char* description);
// For the multi-audio sign lists and floor-plan groups marked 15: an address
// continuation equal to the old address text takes the new one (79
// characters at most), a group text equal to the old group text the new one
// (30 at most), each record rewritten; trailing blanks do not count. Nothing
// when both old texts equal the new ones. The result of the last table
// request.
int ListReplaceGroupTexts(const char* old_address, const char* old_group, const char* new_address,
                          const char* new_group);
