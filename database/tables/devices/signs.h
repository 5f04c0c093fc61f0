// The sign table module (table 18, "SIGN"): which visual and intercom groups
// each device belongs to. One record buffer of `_signs`, the accessors of
// the table template, and the walks and look-ups over memberships that the
// engine, the node registration and the device maintenance use. Device ids
// and group names are blank-padded to 30 characters in the key fields.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include <string>
#include <vector>

#include "database/records/sign_record.h"

// The module's record buffer, null while the table is closed.
_signs* db_signs_record();

int db_signs_init();
int db_signs_close();
int db_signs_setkey(int key);
int db_signs_getcur();
int db_signs_setcur(int record_number);
int db_signs_pos();
int db_signs_verify(int result);
int db_signs_seterror();
int db_signs_add();
int db_signs_find();
int db_signs_read();
int db_signs_next();
int db_signs_prev();
int db_signs_delete();
int db_signs_write();
int db_signs_start();
int db_signs_next_raw();
int db_signs_start_raw();

// Deletes every membership of the device; with a path, first appends to it
// one line per membership: the text, a TAB, the padded device id, a comma,
// the group name as stored and a line feed. The number deleted; a delete
// that fails ends the walk.
int db_signs_delete_device(const char* deviceid, const char* text, const char* path);
// Deletes every membership of the group; the number deleted.
int db_signs_delete_group(const char* group);
// 1 when the device has at least one membership.
int db_signs_device_has_group(const char* deviceid);
// Give every membership of the old group (device) the new name. The old
// text is compared unpadded with the stored field, so callers pass names as
// stored. 0 at once when old and new are the same once padded; else the
// last find result or comparison (1 or -1), or a failed write's result.
int db_signs_rename_group(const char* old_group, const char* new_group);
int db_signs_rename_device(const char* old_deviceid, const char* new_deviceid);
// The device rename that also stops at a record of another system.
int db_signs_move_device(const char* old_deviceid, const char* new_deviceid);
// The record number of the device's membership in the group (by key 0, or
// by key 1), 0 when none; over the text link always 0.
int db_signs_find_member(const char* deviceid, const char* group);
int db_signs_find_member_by_group(const char* deviceid, const char* group);
// The record number of the device's intercom membership (key 2), 0 when none.
int db_signs_find_intercom_member(const char* deviceid, const char* intercom);
int db_signs_find_intercom(const char* deviceid, const char* intercom);

// How many sign records of this system (none, one, or 2 for more) name the
// visual group (key 1) or the intercom group (key 2); the first one's device
// id (as stored) goes to device_id. Over the text link 0.
int db_signs_named_device(int key, const char* name, char* device_id, int size);

// The visual groups a connecting node announces (comma-separated, at most 80
// entries) become memberships of the device in the hardware buffer, unless
// that device has memberships already or the list or node name is blank.
void talvik_register_visual_groups(const char* node_name, const char* node_ip, const char* groups);
// The group names of such a list: at most 80 entries, each without its
// leading blanks; blank entries name no group.
std::vector<std::string> talvik_visual_group_list(const char* groups);
