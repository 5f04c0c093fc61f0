// Renaming a list across every table that refers to it by name: inputs,
// lists, classes, devices, signs, messages with their options files, users,
// sort and distribution records. Selector 35 carries a changed device id
// into command lists, groups, alarm points and message options. The caller
// renames the list record itself.
#pragma once

// Selector of ListRenameReferences for a device id.
constexpr int LIST_RENAME_DEVICE_ID = 35;

// Names as the records store them (blank-padded to 30); equal names and
// other kinds change nothing. 0.
int ListRenameReferences(int kind, const char* old_name, const char* new_name,
                         const char* description);
