// SMDR call records of a Valcom intercom and paging system: one text line per
// call, page, tone or event, read by a node's "SMDR IN" device and handed to
// the server, which turns it into messages of the suite. The open calls live
// in the session table (a call session and one station session per station),
// and so does the copy of the Valcom configuration (station, zone and group
// names, tones, relays, events, text messages) reloaded on "SYS UPDATE".
//
// Threads: the thread of tgserver-engine, which takes the queued SMDR lines
// each pass and turns them into messages; the session table's buffer it works
// on is process-wide without a lock.
#pragma once

// Default and highest port speed of an SMDR input.
int smdr_default_baud();

// One record, fixed columns counted from 0; a record shorter than its columns
// is read as far as it goes.
struct smdr_record {
    char date[9];          // 0-7 "MM/DD/YY"
    char time[9];          // 9-16 "HH:MM:SS"
    char originator[21];   // 19-22, blank-padded to 20
    char destination[21];  // 24-27, blank-padded to 20
    char operation[31];    // 30-59, trailing blanks removed
};
void SMDRParseRecord(const char* record, smdr_record* out);

// Handles one record of the device (device id) for the message directory; 0.
int SMDRHandleRecord(const char* device, const char* directory, const char* record);
// The server command engine's hand-over: every "SM" record a node queued
// for the banner process ("BB" to "BB", the SMDR device's hardware record
// number and the record text) is deleted and goes to SMDRHandleRecord with
// the device's id and message directory; one that cannot be deleted is left
// for a later pass, unhandled. The number handled.
int SMDRTakeQueuedRecords();
// Reloads the Valcom configuration ("HOME" key, "/update/ccinfo.txt").
void ValcomSMDRSysUpdate(const char* device);
// Rooms of the device's stations from the configuration copy.
void SMDRUpdateRooms(const char* device);
// 1 when the state begins with "ADA CALL" and the operation is "EMERGENCY".
int CheckSkipSMDRState(const char* state, const char* operation);

// ---- sessions ----
int SMDRFindStationSession(const char* device, const char* station);
int SMDRFindCallSession(const char* device, const char* session_name);
// The call session's record number, or 0.
long SMDRAddCallSession(const char* device, const smdr_record& r);
int SMDRAddStationSession(const char* device, const smdr_record& r, const char* station,
                          long call_record);
int SMDRDeleteSessions(const char* session_name);
// "%11ld" of the record number cut to 26 characters, "SMDR", blank-padded to 30.
void SMDRSessionLabel(char* output, long record_number);

// ---- the configuration copy ----
void SMDRStoreSystemData(const char* device, const char* section, int item, const char* text);
int SMDRSystemData(const char* device, const char* section, int item, char* output);
int SMDRSystemDataByPrefix(const char* device, const char* section, const char* key, char* output);

int SMDRLaunchOperationMessage(const char* device, const char* directory, const char* originator,
                               const char* destination, const char* operation, const char* date,
                               const char* time, const char* label);
