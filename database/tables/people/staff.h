// The staff table module (table 7, "STAF"): the users of the suite. One
// record buffer of `_staff`, the selected key and the accessors of the table
// template; on the local tables find, next and previous pass through the
// rights filter, which steps over users the logged-in user may not see
// unless batch mode is on. Two 64 KiB work areas and the SYSADMIN user's
// creation value complete the module state.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock; so are the batch switch, the PIN index, the sysadmin value
// and the work areas.
#pragma once

#include <cstdint>

#include "database/records/staff_record.h"

// The module's record buffer, null while the table is closed.
_staff* db_staff_record();

int db_staff_init();
int db_staff_close();
int db_staff_setkey(int key);
int db_staff_getcur();
int db_staff_setcur(int record_number);
int db_staff_pos();
int db_staff_verify(int result);
int db_staff_seterror();
int db_staff_add();
int db_staff_find();
int db_staff_read();
int db_staff_next();
int db_staff_prev();
int db_staff_delete();
int db_staff_write();
int db_staff_start();
int db_staff_next_raw();
int db_staff_start_raw();

// The rights filter after a find (8), previous (9) or next (10) with its
// result: steps on (back after 9) past users that the rights test hides,
// unless batch mode is on; answers the last result.
int db_staff_step_filtered(int command, int result);

// The selected key, and 1 when a find's record can be compared (not over
// the text link): for walks of other modules over the staff table.
int db_staff_getkey();
int db_staff_lookup_possible();

// The current-PIN index that the distribution and message code mark (1) and
// clear (0) around their walks; stored only.
void staff_set_current_pin_index(int flag);
int staff_current_pin_index();

// Batch mode switches the rights filter off.
void staff_set_batch_mode();
void staff_clear_batch_mode();
int staff_batch_mode();

// The current user's per-user limit; 50 when the record holds 0 or less.
int staff_user_limit();

// The two work areas of STAFF_WORK_AREA_SIZE bytes (nothing here fills
// them). Each first takes the current record number, as callers expect.
constexpr int STAFF_WORK_AREA_SIZE = 65536;
char* db_staff_record_buffer();
char* db_staff_work_area();

// The SYSADMIN user's value of the creation field, read when the table is
// opened on the local tables; STAFF_SYSADMIN_DEFAULT when there is none.
constexpr std::int32_t STAFF_SYSADMIN_DEFAULT = 0;
std::int32_t staff_sysadmin_value();
