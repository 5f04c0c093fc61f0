// Look-ups of single devices in the hardware table, each by one field or a
// combination of fields. Every look-up selects its key, fills the key fields
// (arguments blank-padded to the field's width, the running system's code in
// res_id), finds the first record at or after them and accepts it only when
// its system code and every compared field are exactly equal. An accepted
// record stays current in the record buffer. They answer 0 when the table
// call fails or finds nothing, and log nothing.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). They work on the table modules' process-wide record
// buffers, which hold no lock; each look-up leaves its record in the hardware
// table's buffer.
#pragma once

// Pager name (11): 1 when a device carries it, else 0; the key is restored.
int db_hard_find_pager_name(const char* pager_name);
// The kind code of the device with that pager name, or the empty text.
const char* db_hard_pager_kind(const char* pager_name);
// This node's "DIAL OUT  " device on the port numbered from the text's fifth
// character: 1 or 0.
int db_hard_find_dial_out_port(const char* port_text);
// The device of the pager name when it has an owner other than the PIN (11):
// the owner's PIN goes to owner (11) and the answer is 1; else 0.
int db_hard_check_owner(const char* pin, const char* pager_name, char* owner);
// Device whose address (60) equals the text: its record number or 0.
int db_hard_find_epage(const char* epage);
// Device of a kind (kind index) on a node (16, or null for any) and port (3,
// or null for any); "server__bclient" stands for the database node's name.
int db_hard_find_node_port(const char* node_name, int kind, const char* port);
// Device with the device id (31); the key is restored, and with restore above
// 0 also the record that was current before.
int db_hard_find_deviceid(const char* deviceid, int restore);
// The device an input record belongs to: the input of that number (its id
// formatted as input 0 of the number) names the device id. The device's record
// number, current in the record buffer, or 0.
int db_hard_find_input_device(long input_number);
// Device whose IP address (16) equals the text.
int db_hard_find_ip(const char* address);
// Device of the kind whose own client registered from the address: 1 or 0.
// The text link does not carry the registration address: 0 over the link.
int db_hard_find_client_ip(const char* address, int kind);
// First device of a node (16).
int db_hard_find_node(const char* node_name);
// Direct line ("DIRECTLINE") with the telephone number (11).
int db_hard_find_direct_line(const char* phone);
// SIP phone ("SIP IP    ") with the telephone number (11).
int db_hard_find_sip_phone(const char* phone);
// Location tag ("SONITORTAG") whose address is the tag as given, in lower
// case or in upper case (tried in that order).
int db_hard_find_sonitor_tag(const char* tag);
// Location transmitter ("SONITORLT ") whose address (60) is the text.
int db_hard_find_sonitor_location(const char* text);
// 1 when a paging transmitter shares the port of the pager device named.
int db_hard_pager_port_has_transmitter(const char* pager_name);
// Device with the device id (31), key 4 left selected. The second argument
// is ignored (callers of the server side pass 0).
int db_hard_locate_deviceid(const char* deviceid, int unused = 0);
// This node's e-mail input whose address mentions "hallbeck" (any case).
int db_hard_find_hallbeck_email();
// First device of a kind on any node and port.
int db_hard_find_kind(int kind);
// Mobile app ("MOBILE APP") owned by the PIN (11).
int db_hard_find_mobile_app_owner(const char* pin);
// As db_hard_find_mobile_app_owner, but a test-environment app yields to the
// owner's next app, which must be a live one.
int db_hard_find_mobile_app_live(const char* pin);
// This node's "SOUNDINTEL" device.
int db_hard_find_soundintel();
// The narrowest IP range group holding the dotted address is made current: 1
// or 0.
int db_hard_find_ip_range(const char* address);
// A camera owned by the PIN (11): 1 or 0; its device id (31) goes to deviceid
// when one is given.
int db_hard_find_owner_camera(const char* pin, char* deviceid);
// A media player (kinds 145, 147, 148, tried in that order) owned by the PIN.
int db_hard_find_owner_media_player(const char* pin, char* deviceid);
// A virtual sign owned by the PIN: 1 or 0. With prefer set an active one of
// the owner's signs is taken when there is one.
int db_hard_find_owner_virtual_sign(const char* pin, int prefer);

// The kind index of the paging transmitter with the device id (31), 0 when
// there is none. When found: its node name (blank-padded, 16), the Windows-
// client flag, the port number, its record number and the pager telephone
// (11), and unless skip_address is set its IP address (16) and TCP port text
// (6); every output may be null. The key and the current record are restored.
int db_hard_get_transmitter(const char* deviceid, char* node_name, int* winclient, int* port,
                            int* record_number, int skip_address, char* pager_phone, char* address,
                            char* port_text);

// 1 when the installation has a voice port, line or trunk device.
int HardwareHasVoiceLine();

// ---- look-ups and updates of the server's hardware routines ----
// Each answers the found record's number (or 1) and leaves it current, else 0.
int HardwareFindByPagerName(const char* name);
// An Aiphone camera ("CAM AIPHO ") with the telephone number (11).
int HardwareFindAiphoneCamera(const char* phone);
// A "DOOR OPEN " device whose e-page holds the text up to and with its "@".
int HardwareIsDoorOpenEpage(const char* text);
// A "TOA N8000 " device whose e-page holds the text (padded to 60, or to 8
// for the short form).
int HardwareIsTOAEpage(const char* text);
int HardwareIsTOAEpageShort(const char* text);
// A device with the e-page (60) and camera-control list (31).
int HardwareFindByEpageAndControlList(const char* list_name, const char* text);
// This node's "TEXT MATCH" and "IP RANGE  " groups.
int HardwareFindTextMatchGroup();
int HardwareFindIPRangeGroup();
// The ownerless device of the kind registered from the address gets the PIN
// as owner: 1, else 0.
int HardwareAssignOwner(const char* pin, const char* address, int kind_index);
// The address (10) over the start of the IP field of each named pager.
int HardwareSetPagerAddress(const char* address, const char* name1, const char* name2,
                            const char* name3);
// Every device whose default message is the old one gets the new one; 0 at
// once when old and new are equal, else the last find result.
int HardwareRenameMessageDefaults(const char* old_directory, const char* old_message,
                                  const char* new_directory, const char* new_message);
// 1 while the transmitter's last check-in ("02" input) lies within the
// supervision window of the current hardware record; time 0 is now.
int HardwareTransmitterInWindow(long transmitter, long long time);
// 1 when exactly one sign record names the visual group (by key 1), or the
// intercom group (by key 2), and its device has a hardware record; else 0.
int HardwareSignNameSingleDevice(const char* name);
int HardwareSignKey2SingleDevice(const char* name);
// Deletes the records of system "  A" (left empty by an old editor), printing
// "HardwareCleanEmptyRecords() <record number>" for each; the number deleted.
// Local tables only: over the server link it does nothing.
int HardwareCleanEmptyRecords();
