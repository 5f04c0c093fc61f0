// The system-parameter table module and the small functions that read its record.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock; so are the database node, the server time, the clock
// offset, the support telephone, the inactivity time-out and the socket
// debug switch.
#pragma once

#include <cstddef>

#include "database/records/syspa_record.h"

// The module's record buffer, null while the table is closed.
_syspa* db_syspa_record();
// A field of the system parameters buffer read by its name:
// syspa_field(&_syspa::push_refresh); 0 without a buffer.
template <class T>
T syspa_field(T _syspa::*field) {
    const _syspa* s = db_syspa_record();
    return s ? s->*field : T{};
}

int db_syspa_init();
int db_syspa_close();
int db_syspa_getcur();
int db_syspa_setcur(int record_number);
// -1 gives -2 (the table named as failing); otherwise the result while the
// table has a current record, else 0. Nothing is made current again.
int db_syspa_verify(int result);
int db_syspa_start();
int db_syspa_start_raw();
int db_syspa_next();
int db_syspa_add();
int db_syspa_find();
int db_syspa_delete();
int db_syspa_write();
// The write without the table lock on the local path.
int db_syspa_write_unlocked();
int db_syspa_setkey(int key);
int db_syspa_pos();
int db_syspa_lock();
int db_syspa_unlock();
int db_syspa_seterror();
// A member of the template this module keeps empty.
void db_syspa_stub();
// Opens the table, on the local engine takes and lets go of its lock once,
// and closes it again; the open's result.
int db_syspa_reopen();
// Local maintenance: copies the table's files ("syspisam.*" of the database
// folder) to its backup folder, reads the first record into the buffer and
// removes the files. 0; the error report's result when the table cannot be
// named or opened; -1, the files kept, when a copy failed.
int db_syspa_backup_and_remove(void* record);
void db_syspa_default_vantrel_display();
void db_syspa_default_limits();
void db_syspa_default_value_d();
// Fills the record buffer with the default record of a new installation.
void db_syspa_default_record();

long system_set_server_time(const char* server_time);
long system_server_clock_offset();
int system_is_database_node();
void system_clear_database_node();
// Forgets the kept answer: the next system_is_database_node asks again (tests).
void system_forget_database_node();
// The ".phone" file of the folder the key HOME names: its first line, when
// it begins with "(", becomes the support telephone (14 characters). -1
// without HOME; else 1 when the record's telephone holds more than 7
// characters, 0 otherwise.
int system_has_telephone();
const char* system_support_telephone();
int system_baud_code(int baud_rate);
void db_descending_key(char* field);
// "-v" prints "Version <version>" and answers 1; "-company NAME" sets the
// company ("-blank" an empty one); 0 after the last argument. A "-company"
// without its value is reported ("Invalid arguments for -company.") and
// answers -1, the company left as it was.
int system_version_and_company_options(int argc, char** argv, const char* version);
int system_redispatch_seconds();
int system_rotation_limit();
int system_get_value_a();
int system_get_value_b();
int system_get_value_c();
int system_get_value_d();
int system_get_value_e();
int system_get_value_f();
int system_get_value_g();
int system_get_value_h();
int system_get_value_i();
int system_get_flag_j();
int system_sign_calibrate_hours();
int system_wireless_time_adjust();
int system_enq_timeout_minutes();
int system_archives_enabled();
const char* system_logo_file();
const char* system_login_label();
const char* system_password_label();
const char* system_dial_prefix();
const char* system_dial_prefix2();
const char* system_background_color_name();
const char* system_background_color_by_index(int index);
const char* system_foreground_color_name();
const char* system_foreground_color_by_index(int index);
const char* system_color_name(int index);
// The system code into the buffer, zero-filled first (at most 3 characters).
void system_copy_code(char* buffer, int size);
int system_use_upper_case();
void system_normalise_sysadmin(char* field, int size);
// The key ORBITON_MOBILE_APP_SHOW (0 when absent), read at every call.
int system_orbiton_mobile_app_show();
// The key TGBANNER_QVU_INACTIVITY_TIMEOUT (3600 when absent), read once and kept.
int system_qvu_inactivity_timeout();
int tio_read_socket_byte(unsigned char* output);
// The node name of the system-parameter record ("" when none), without trailing blanks.
const char* system_node_name(char* output, int size);
