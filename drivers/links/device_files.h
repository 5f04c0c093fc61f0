// Small per-device text files of the suite: the state files the web pages
// read (a device's alarm status and activity state), and the record files
// that carry readings, test results and last-used values between the suite's
// programs; the alarm-status setters that events of locators and sensors
// use, and three status probes (test mode, test results, fax mode).
//
// "The current record" is the hardware table's record buffer. A device id in
// a path is the stored 30-character field (blank-padded) unless a routine
// says it trims it; company parts come from the company setting.
//
// Every name taken from a record or a caller (device ids, PINs, e-page texts,
// node, directory and message names) is one path component: a name holding
// "/" or starting with "." names no file (nothing is written or read, a line
// is logged). A file is written whole to a temporary name in its folder and
// renamed over the old one, with mode 0644, so a reader never sees half a
// file; the paths lie under the path root (platform::rooted).
//
// Threads: the banner thread in tgsign, the thread of tgserver-engine on the
// server. The shared hardware text and the fax mode are process-wide plain
// globals without a lock, and the routines that read records use the table
// modules' buffers.
#pragma once

struct _hardware;

inline constexpr int kHardwareSharedTextSize = 200;
// The text the EA-CAP and Rapid Response files are written from and read into.
extern char hardware_shared_text[kHardwareSharedTextSize];

// ---- names of the current record's alarm status and activity state ----
// Alarm status: 1 Alarm, 2 Trouble, 3 Clear, 4 Supervisory, 5 Offline,
// 6 Decommissioned, else None. Activity state: 1 Active, 2 Closed,
// 3 Decommissioned, else None.
void HardwareDeviceStatusName(char* buffer, int size);
void HardwareDeviceStateName(char* buffer, int size);

// ---- web state files (public_html) ----
// device_status/<company/><id>.txt: the activity state (3 when decommissioned);
// activity state 6 removes the file.
void HardwareDeviceStatusPublish();
// device_state/<company/><id>.txt: the alarm status (6 when decommissioned).
// 8 removes the file and answers 0; else 1 when a readable old number differed.
int HardwareWriteDeviceState(int state);
// The same for a device id given as text (blank-padded to 30, upper-cased).
int HardwareWriteDeviceStateById(int state, const char* device_id);
// The number in the current record's state file, -1 when unreadable.
int HardwareReadDeviceState();
// Modification time (seconds since 1970) of the state file, -1 when absent.
long HardwareDeviceStateTime();
long HardwareDeviceStateTimeById(const char* device_id);
// device_status/<company/>scan.<id>.txt: mode 1 reads into buffer and answers
// it (null when unreadable); else writes "first second" (trailing blanks
// removed, at most 99 characters) when either is given, or removes the file.
// Nothing for a decommissioned record.
const char* HardwareDeviceScanFile(int mode, const char* first, const char* second, char* buffer,
                                   int size);

// ---- record files ----
// inputs_outputs/<company/><id padded to 30>.txt: with a buffer reads the
// number (0 when unreadable); without writes "1" for state 1, else "0" (1).
int HardwareInputOutputState(const char* device_id, int state, char* buffer, int size);
// soundmeter.<id>.<0..9>.txt: mode 0 stores a reading in the first free slot
// (dropped when all ten are taken), 0; mode 1 appends every stored reading and
// "\n" to buffer slot by slot, emptying the slots: 1 when any was read, else 0.
// Nothing when the first 4 characters of the id are blank.
int HardwareSoundMeterFiles(int mode, char* buffer, int size, const char* device_id);
// The last reading of the meter's raw log (log/soundmeter.<id>.snd), 0 when none.
int HardwareSoundMeterLastReading(const char* device_id);
// temperature.<id><.company>.txt and humidity...: mode 2 writes both texts,
// mode 1 reads at most 4 characters of each (buffers of 5); 0, or -1 for
// another mode.
int HardwareTemperatureHumidity(int mode, char* temperature, int unused, char* humidity);
// EACAP<.company>.<id trimmed>.txt / RapidResponse...: for their kinds only;
// modes 0 and 2 write hardware_shared_text, 3 removes, 8 reads it back (1;
// 0 with the text empty when the file cannot be read).
int HardwareEACAPFile(int mode);
int HardwareRapidResponseFile(int mode);
// last_used/HW..., USER..., MESSAGE...: mode 0 writes text to each file whose
// key is given and not blank; any other mode reads them in the order HW,
// USER, MESSAGE into buffer, a later one replacing an earlier. 0.
int HardwareLastUsed(const char* pin, const char* device_id, const char* directory,
                     const char* message, const char* text, int mode, char* buffer, int size);
// Cisco.multicast<.company>.<number>.txt: mode 0 appends text and "\n", 3
// removes, 8 copies the file's path into buffer when it has content (else -1).
int HardwareCiscoMulticastFile(int mode, const char* text, long number, char* buffer, int size);
// tgwatch<.company>.<number>.txt: 0 writes "1", 1 answers its size (-1
// absent), 3 removes.
long HardwareWatchFile(long number, int mode);
// Updating<.company>.<record>.txt, kind "RS232TOCSV" only: mode 2 writes "1"
// (0); other modes answer its size and remove it when it has content.
long HardwareUpdatingMarker(int mode, long record_number, const char* kind_code);
// hardware<.company>.<record>.csv.txt: modes 0 and 2 write the buffer's text
// (trailing blanks removed) when it holds any; 1 reads (empty when unreadable).
int HardwareCsvText(int mode, long record_number, char* buffer, int size);
// device_testing</company>/device_testing_<name>.txt: mode 1 reads (empty on
// failure) and answers the count; else writes the buffer's text, trimmed.
int HardwareDeviceTestingFile(int mode, const char* name, char* buffer, int size);
// device_testing</company>/device_testing_current_test.txt: 1 reads, else writes.
int HardwareDeviceTestingCurrentTest(int mode, char* buffer, int size);
// report_files</company>/<test>.<id>.pass_fail.txt, .barcode.txt, .note.txt
// of the current test (at most 19 characters) and the current record: mode 1
// reads into text (trailing white space removed), else writes it.
int HardwareReportPassFail(int mode, char* text, int size);
int HardwareReportBarcode(int mode, char* text, int size);
int HardwareReportNote(int mode, char* text, int size);
// /etc/tollgar/toa.<e-page trimmed>.txt with the record's note, for kind
// "TOA N8000 " with an e-page text.
int HardwareTOAConfigFile();
// /etc/tollgar/firewall.d/<port><.company>.fw.conf with "--port=N:tcp" for
// input and receiver kinds whose terminal-server port is 1 to 65535.
int HardwareFirewallPortFile();
// Removes log/tgbanner.<node>.log of a "VIRTL SIGN" record.
int HardwareRemoveVirtualSignLog();

// ---- probes ----
// 1 when the device-testing file "dtm_test_mode_active" starts with a yes.
int HardwareTestModeActive();
// Records of the kind (this system's): how many; each passed when its
// pass/fail report holds "PASS", else failed.
int HardwareCountTestResults(int kind, int* passed, int* failed);
// 4 hfaxd present; 2 PELMOD_FAX_ENABLE above 0 and a "TAP MODEM " on this
// node; 3 the fax module present; else 1. Kept for the process's life.
int HardwareFaxMode();

// ---- alarm status by e-page (record number, 0 when none or another kind) ----
int HardwareLocatorAlarm(const char* epage);
int HardwareLocatorTrouble(const char* epage);
int HardwareSensorTrouble(const char* epage);
int HardwareSensorAlarm(const char* epage);
int HardwareSensorClear(const char* epage);

// Tests: the fax mode is asked again.
void device_files_reset();
