// Requests of the hardware layer to the server's banner program: the
// programs and scripts it runs for us ("SC": device reference list, ID-card
// import, multifactor code, TAP cache removal, mobile-app user removal), the
// one request that waits for its answer ("mo"), the removal of a deleted
// extension from the lists, and the default messages and text-match input
// rules of a new alarm-input device.
//
// Threads: the banner thread in tgsign, the thread of tgserver-engine or the
// main thread of a tgserver command; they read the table modules' process-wide
// buffers without a lock.
#pragma once

// Queues the functions program's export of the device reference list, for
// the acting user of the message module.
void HardwareRequestDeviceReferenceList();
void HardwareRequestIdCardImport();
// Writes the code file and queues the script that delivers it to the
// current user (staff record buffer).
void HardwareSendMultifactorCode(const char* text);
void HardwareRemoveTapCache(const char* device_id);
// Removes the current "MOBILE APP" record's user from the messaging service.
void HardwareMobileDeleteFromDatabase();
// 0 when the text's first 60 characters are blank (nothing queued) or no
// answer came within the answer wait; 1 after the answer arrived.
int HardwareRequestWithReply(const char* text, int letter, const char* pin, const char* data,
                             const char* table, const char* sequence);
// For an AND IP speaker sign or an IP speaker (kind code, 10 characters)
// whose extension is listed: removes the extension's list entry, the
// device's sign memberships and its sign-group and audio-group lists named
// by the device id. 1 when removed, else 0.
int HardwareCheckRemoveExtension(const char* kind_code, const char* device_id,
                                 const char* extension);
// Default messages and rules of the current hardware record's kind; the last
// rule add's result, or non-zero when the device has rules or the kind none.
int HardwareCreateDefaultInputRules();
// 1 for the kinds (code, 10 characters) that have a default rule set.
int default_rules_kind(const char* code);

// The multifactor code: six uniform decimal digits from the system's random source.
void HardwareMultifactorCode(char (&code)[7]);
// Seconds an "SC" or "mo" answer is waited for (HARDWARE_ANSWER_TIMEOUT, 60).
int HardwareAnswerTimeout();
