// The hardware table module (table 9, "HARD"): one record buffer of `_hard`,
// the selected key and the accessors of the table template, the camera-id
// side file of camera devices and the edit-field copies of the device screens.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock; so are the camera id and the edit-field copies.
#pragma once

#include <cstdint>

#include "database/records/hardware_record.h"

// The module's record buffer, null while the table is closed.
_hard* db_hard_record();

int db_hard_init();
int db_hard_close();
int db_hard_setkey(int key);
int db_hard_getcur();
int db_hard_setcur(int record_number);
int db_hard_pos();
int db_hard_add();
int db_hard_find();
int db_hard_find_raw();
int db_hard_read();
int db_hard_next();
int db_hard_prev();
int db_hard_start();
int db_hard_next_raw();
int db_hard_start_raw();
int db_hard_write();
int db_hard_delete();
int db_hard_lock();
int db_hard_unlock();
int db_hard_seterror();
// The verify step on a reading accessor's result (the accessors apply it
// themselves): -1 gives -2 (the table marked failing), a record that is not
// positioned 0, one of another installation -1, each with the last verified
// record made current again; otherwise the result, the record becomes the
// verified one and a camera's id is read from its side file. Over the server
// link the result is taken as it came.
int db_hard_verify(int result);
// The currency a text reply carried for the hardware table (" dhc_currency"),
// kept without a request of its own.
void db_hard_set_currency(long currency);

// The 128-byte camera id of the current record (local tables only): read from
// the device's side file when a camera record is reached, written to it after
// add and write when it holds text, removed with the record.
char* db_hard_camera_id();
inline constexpr int HARD_CAMERA_ID_SIZE = 128;

// Working copy of a hardware record's editable fields, one text buffer per
// field (as wide as the record's field) plus the numbers.
struct _hard_fields {
    char comm_port[3];
    char atch_dev_adr[4];
    char pager_name[11];
    char pager_id[12];
    char node_name[16];
    char device_type[11];
    char device_owner[11];
    char owner_name[39];  // the owner's display name, first and last name joined
    char free_text_1[31];
    char free_text_2[31];
    char epage[60];
    char dial_out_text[11];
    char camera_control[31];
    char msg_name_default[31];
    char directory[31];
    char pager_phone[11];
    char terminal_server_ip[16];
    char transmitter[31];
    char deviceid[31];
    char site[16];
    std::uint8_t timezone;
    std::int32_t baudrate;
    std::int32_t min_priority;
    signed char sound_allow;
    signed char winclient;
    std::int32_t char_limit;
    signed char verify;
    signed char clock_format;
    signed char decommissioned;
    signed char checkin_interval;
    signed char page_sound;
    signed char page_zone;
    signed char page_message_type;
    std::int32_t transmitter_id;
    std::uint8_t lumicaster_input;
    std::uint8_t lumicaster_model;
    std::uint8_t lumicaster_source;
    std::int32_t lumicaster_volume_normal;
    std::int32_t lumicaster_volume_pa_adjust;
    std::int32_t lumicaster_volume_mixer;
    std::int32_t lumicaster_volume_mic;
    signed char parity;
    std::uint8_t update_mode;
    signed char camera_resolution;
    std::int32_t xml_type;
};

// The module's working copy of the edit fields.
_hard_fields* db_hard_fields();
// Current record into the working copy; 0, or -1 while the table is closed.
int db_hard_record_to_fields();
// Working copy back into the record buffer with the stored letter case and
// padding; flag 0 prepares a new record (creation time now, registration
// address cleared). 0, or -1 while the table is closed.
int db_hard_fields_to_record(int flag);
