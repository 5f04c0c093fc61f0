// The table of tables (see key_defs.h): the key layouts of each table, then
// the rows that name each database with its record size and keys, and the
// look-ups by database number and by configuration key.
//
// Rule: a key layout here is what the local engine indexes on; changing one
// changes the order in which finds and walks reach records.
#include "database/records/key_defs.h"

#include <strings.h>

#include <string>

namespace {

// A key that orders by the system code alone (ties by record number).
// Tables whose key layouts are not yet described here use it as key 0.
constexpr key_def kCodeOnly[] = {
    {0, 1, {{0, 4}}},
};

// System-parameter table: one record per installation, found by its code.
constexpr key_def kSyspaKeys[] = {
    {0, 1, {{0, 4}}},
};

// Work-queue table. Field offsets of _wtc: res_id 0/4, msg_destin 4/3,
// windows_pid 7/11, pid 18/11, msg_source 29/3, rec_type 32/3, dtsec 35/12,
// node_name 47/16, return_node 63/16, priority 79/4.
// Finds put the wanted leading fields and blank priority and time (which sort
// before any stored value), so each key ends with priority then time: the
// first record reached is the most urgent, then the oldest.
//  key 0: the node's queue (code, node, destination, process ids). The
//         stale-command cleanup fills code and node name and empties the rest.
//  key 1: by command code (the "DS" walk of the call removal, paging walks).
//  key 2: by process ids (destination "SM", or "BB" with a pid and no Windows
//         pid); the rest of the key is our choice: destination after the ids.
//  key 3: by command and node (paging walks); trailing fields our choice.
//  key 4: by destination and source; our choice, no caller relies on it.
//  key 5: by command and second node name (paging walks); our choice.
//  key 6: by source, destination, command and process ids ("NS", "VA", "ZP",
//         "DU" and the wait for another close).
constexpr key_def kWtcKeys[] = {
    {0, 7, {{0, 4}, {47, 16}, {4, 3}, {7, 11}, {18, 11}, {79, 4}, {35, 12}}},
    {1, 4, {{0, 4}, {32, 3}, {79, 4}, {35, 12}}},
    {2, 6, {{0, 4}, {7, 11}, {18, 11}, {4, 3}, {79, 4}, {35, 12}}},
    {3, 5, {{0, 4}, {32, 3}, {47, 16}, {79, 4}, {35, 12}}},
    {4, 5, {{0, 4}, {4, 3}, {29, 3}, {79, 4}, {35, 12}}},
    {5, 5, {{0, 4}, {32, 3}, {63, 16}, {79, 4}, {35, 12}}},
    {6, 8, {{0, 4}, {29, 3}, {4, 3}, {32, 3}, {7, 11}, {18, 11}, {79, 4}, {35, 12}}},
};

// Hardware table (_hard). Every key starts with the system code; the fields
// that follow are those the look-ups fill, in the order they rely on (a walk
// reads on while the first field stays equal). Field offsets and widths:
// comm_port 4/3, atch_dev_adr 7/4, pager_name 11/11, node_name 34/16,
// dtsec 50/12, device_type 75/11, device_owner 86/11, epage 159/60,
// camera_control 265/31, msg_name_default 587/31, directory 618/31,
// pager_phone 651/11, client_ip 688/16, terminal_server_ip 704/16,
// deviceid 767/31.
//  key 0: port and attached-device address (searched with the node emptied)
//  key 7: node name (searched with the creation time emptied)
//  key 17: directory and default message, for renaming message defaults
constexpr key_def kHardKeys[] = {
    {0, 4, {{0, 4}, {4, 3}, {7, 4}, {34, 16}}},
    {2, 2, {{0, 4}, {11, 11}}},
    {4, 2, {{0, 4}, {767, 31}}},
    {5, 4, {{0, 4}, {75, 11}, {34, 16}, {4, 3}}},
    {6, 3, {{0, 4}, {86, 11}, {75, 11}}},
    {7, 3, {{0, 4}, {34, 16}, {50, 12}}},
    {8, 2, {{0, 4}, {651, 11}}},
    {10, 2, {{0, 4}, {704, 16}}},
    {12, 3, {{0, 4}, {688, 16}, {75, 11}}},
    {13, 2, {{0, 4}, {159, 60}}},
    {14, 3, {{0, 4}, {75, 11}, {704, 16}}},
    {15, 3, {{0, 4}, {159, 60}, {265, 31}}},
    {17, 3, {{0, 4}, {618, 31}, {587, 31}}},
};

// Message table and its archive. Field offsets and widths: kind 6/3, name
// 9/31, response state 71/2, status 75/12, launch time 87/12, add-time key
// 99/12, owner PIN 118/11, directory 141/31, label 203/31, one-letter field
// 1172/2, launched-by PIN 1268/11, subject 1731/31, expiry 1763/12, stream tag
// 1775/24, role 2664/1. Each key holds the fields its look-ups fill before a
// find, fixed fields first and the field a walk runs over last; a field a
// look-up leaves as it found it in the buffer must not be part of its key.
//  key 0: name, kind, status, one-letter field: the n-th ACTIVE instance of
//         a message (walks over the directories of one name).
//  key 1: kind, status, name: the archive's walk over ZX instances by status.
//  key 2: owner, kind, response state, launch time: a user's unanswered
//         instances (from a launch time on), reassigning an owner.
//  key 3: role, directory, name, kind, add-time key: definitions ('T') and
//         marked copies ('O', newest first), the walks over one directory.
//  key 5: kind, add time; key 6: kind, launch time (the walk of remove_old).
//  keys 7, 11, 12: owner PIN, launched-by PIN, directory, each with the add
//         time, which the archive continuation empties before it searches
//         the next archive.
//  key 10: name, directory, kind: one message of one directory.
//  key 13: label, kind, status, launch time: the instances of a label.
//  key 14: name, directory, kind, status, stream tag: one running instance.
//  key 16: owner, subject, status, expiry: a user's messages on a subject.
//  key 9: owner, status, add-time key: a user's messages of one status
//         (the cancelling of a removed user's ACTIVE messages).
constexpr key_def kBannKeys[] = {
    {0, 5, {{0, 4}, {9, 31}, {6, 3}, {75, 12}, {1172, 2}}},
    {1, 4, {{0, 4}, {6, 3}, {75, 12}, {9, 31}}},
    {2, 5, {{0, 4}, {118, 11}, {6, 3}, {71, 2}, {87, 12}}},
    {3, 6, {{0, 4}, {2664, 1}, {141, 31}, {9, 31}, {6, 3}, {99, 12}}},
    {5, 3, {{0, 4}, {6, 3}, {99, 12}}},
    {6, 3, {{0, 4}, {6, 3}, {87, 12}}},
    {7, 3, {{0, 4}, {118, 11}, {99, 12}}},
    {10, 4, {{0, 4}, {9, 31}, {141, 31}, {6, 3}}},
    {11, 3, {{0, 4}, {1268, 11}, {99, 12}}},
    {12, 3, {{0, 4}, {141, 31}, {99, 12}}},
    {13, 5, {{0, 4}, {203, 31}, {6, 3}, {75, 12}, {87, 12}}},
    {14, 6, {{0, 4}, {9, 31}, {141, 31}, {6, 3}, {75, 12}, {1775, 24}}},
    {16, 5, {{0, 4}, {118, 11}, {1731, 31}, {75, 12}, {1763, 12}}},
    {9, 4, {{0, 4}, {118, 11}, {75, 12}, {99, 12}}},
};

// Stream table and its archive: one stream's values by name, newest first
// (stream number 4/12, name 16/20, add-time key 36/12; our choice).
constexpr key_def kForwKeys[] = {
    {0, 4, {{0, 4}, {4, 12}, {16, 20}, {36, 12}}},
    // key 3: one stream tag's values by name (stream tag 228/24), so a new
    // value reaches every stream launched under the same tag.
    {3, 4, {{0, 4}, {228, 24}, {16, 20}, {36, 12}}},
};

// List table (_list). Field offsets and widths: kind 4/1, name 5/31, key
// text 170/16, value text 229/80, variable kind 309/20, owner 572/31, second
// list 604/31. Each key holds the fields its look-ups fill:
//  key 0: kind and name (the look-ups by kind and name)
//  key 2: kind, key text, name (a user's list by PIN, dialling rules by node)
//  key 4: kind, name, owner (rooms and owner-qualified lists)
//  key 5: kind, name, value text (value-list entries)
//  key 6: kind, variable kind, name (floor-plan groups, values of one kind)
//  key 8: second list, name (the multi-audio sign lists naming a group)
constexpr key_def kListKeys[] = {
    {0, 3, {{0, 4}, {4, 1}, {5, 31}}},
    {2, 4, {{0, 4}, {4, 1}, {170, 16}, {5, 31}}},
    {4, 4, {{0, 4}, {4, 1}, {5, 31}, {572, 31}}},
    {5, 4, {{0, 4}, {4, 1}, {5, 31}, {229, 80}}},
    {6, 4, {{0, 4}, {4, 1}, {309, 20}, {5, 31}}},
    {8, 3, {{0, 4}, {604, 31}, {5, 31}}},
};

// Class table. Named: key 0 (code, kind 4/2, PIN 79/11), key 1 (code, kind,
// header record 90/12), key 4 (the header's fields). Trailing fields are the
// ones the operations empty before a find: key 0 second name 37/31 and time
// key 126/12; key 1 last and first name 138/19, 157/18; key 4 text 1648/21,
// PIN, 68/11, 37/31, 6/31, 1672/31 and the time key.
constexpr key_def kClassKeys[] = {
    {0, 5, {{0, 4}, {4, 2}, {79, 11}, {37, 31}, {126, 12}}},
    {1, 5, {{0, 4}, {4, 2}, {90, 12}, {138, 19}, {157, 18}}},
    {4,
     9,
     {{0, 4}, {4, 2}, {1648, 21}, {79, 11}, {68, 11}, {37, 31}, {6, 31}, {1672, 31}, {126, 12}}},
};

// Archive-number table. Key 0: code, description 4/31, first time 35/12.
// Key 1 (the steps between archives) is our choice: code, first time.
constexpr key_def kArchKeys[] = {
    {0, 3, {{0, 4}, {4, 31}, {35, 12}}},
    {1, 2, {{0, 4}, {35, 12}}},
};

// Connection table: code, first name 4/16, second name 20/16.
constexpr key_def kConnKeys[] = {
    {0, 3, {{0, 4}, {4, 16}, {20, 16}}},
};

// Date table. Named: key 2 (code, kind 4/2, record 6/12), key 4 (code,
// record, device 68/12, kind), key 5 (code, name 52/11, kind). Key 0 serves
// the date-range test, which fills kind, record, letter 18/2 and the time and
// steps back once: our choice orders it by the range start 20/12, then end 32/12.
constexpr key_def kDateKeys[] = {
    {0, 6, {{0, 4}, {4, 2}, {6, 12}, {18, 2}, {20, 12}, {32, 12}}},
    {2, 3, {{0, 4}, {4, 2}, {6, 12}}},
    {4, 4, {{0, 4}, {6, 12}, {68, 12}, {4, 2}}},
    {5, 3, {{0, 4}, {52, 11}, {4, 2}}},
};

// Distribution table (_dist). Field offsets and widths: kind 4/3, owner PIN
// 7/11, list name 18/31, person PIN 80/11, last name 91/19, first name
// 110/18, code 412/3.
//  key 0: owner, list, names (an owner's records, deleted with the owner)
//  key 2: kind, list (a list's entries)
//  key 5: kind, list, then the person and the names: headers by name, and a
//         list's person entries in PIN order (the member file's order)
//  key 6: kind, owner, list (an owner's recent people)
//  key 7: kind, list, person (one person entry)
//  key 9: kind, person (a person's entries in every list)
//  key 11: kind, person, code (coded entries)
//  key 12: person, kind, list (a person's entries of one kind, deleted with
//          the user)
constexpr key_def kDistKeys[] = {
    {0, 5, {{0, 4}, {7, 11}, {18, 31}, {91, 19}, {110, 18}}},
    {2, 3, {{0, 4}, {4, 3}, {18, 31}}},
    {5, 6, {{0, 4}, {4, 3}, {18, 31}, {80, 11}, {91, 19}, {110, 18}}},
    {6, 4, {{0, 4}, {4, 3}, {7, 11}, {18, 31}}},
    {7, 4, {{0, 4}, {4, 3}, {18, 31}, {80, 11}}},
    {9, 3, {{0, 4}, {4, 3}, {80, 11}}},
    {11, 4, {{0, 4}, {4, 3}, {80, 11}, {412, 3}}},
    {12, 4, {{0, 4}, {80, 11}, {4, 3}, {18, 31}}},
};

// Queue table: one device's disk fifo, oldest first (device record 4/12,
// time 28/12): the fifo takes back the first record at or after a blank time.
constexpr key_def kFifoKeys[] = {
    {0, 3, {{0, 4}, {4, 12}, {28, 12}}},
};

// Graphic table. Key 1: code and name 18/20; key 0 the same (our choice).
constexpr key_def kGrafKeys[] = {
    {0, 2, {{0, 4}, {18, 20}}},
    {1, 2, {{0, 4}, {18, 20}}},
};

// General schedule table. Key 0: code, name 4/11, time value 15/12, operation 27/8.
//  key 1: time value (the one-time rows of a minute), then the name
//  key 2: day 35/4 and time value (the weekly rows of a day), then the name
constexpr key_def kGschKeys[] = {
    {0, 4, {{0, 4}, {4, 11}, {15, 12}, {27, 8}}},
    {1, 3, {{0, 4}, {15, 12}, {4, 11}}},
    {2, 4, {{0, 4}, {35, 4}, {15, 12}, {4, 11}}},
};

// Staff table (_staff). Every key starts with the system code, then the
// fields the look-ups fill: PIN 42/11, password 4/11, short name 15/11,
// e-mail 619/60, last name 53/19, first name 72/18, home phone 167/11, work
// phone 178/16, alternate id 932/21, list membership 956/31, work number
// addition 360/16. The trailing fields follow the look-ups' hints (a field
// they clear comes next, so the find starts before every stored value):
//  key 0: PIN, then the password, whose first byte the PIN look-up clears
//  key 4: both names only: the name-in-use test fills the short name as
//         well, and a short name in the key would let its find pass over
//         the very user it asks about
//  key 5: first name, then the last name it clears
//  key 6: home phone, then the PIN it clears
//  key 7: work phone, then the PIN it clears (the same look-up as key 6)
//  key 16: the list, then both names it clears
// The orders of the distribution lists' sort kinds, by organisation 956/31,
// department 194/16, class 132/4 and group 732/31, then the names: key 8
// (organisation, department), 13 (organisation), 14 (organisation, class),
// 17 (organisation, department, class). Keys 1 and 16 already order the
// short name and the list membership, so the sort kinds "Org, Group, Last
// name, First" and "Org, First name, Last name" take keys 19 and 20.
constexpr key_def kStafKeys[] = {
    {0, 3, {{0, 4}, {42, 11}, {4, 11}}},
    {1, 2, {{0, 4}, {15, 11}}},
    {2, 2, {{0, 4}, {619, 60}}},
    {3, 2, {{0, 4}, {42, 11}}},
    {4, 3, {{0, 4}, {53, 19}, {72, 18}}},
    {5, 3, {{0, 4}, {72, 18}, {53, 19}}},
    {6, 3, {{0, 4}, {167, 11}, {42, 11}}},
    {7, 3, {{0, 4}, {178, 16}, {42, 11}}},
    {8, 5, {{0, 4}, {956, 31}, {194, 16}, {53, 19}, {72, 18}}},
    {13, 4, {{0, 4}, {956, 31}, {53, 19}, {72, 18}}},
    {14, 5, {{0, 4}, {956, 31}, {132, 4}, {53, 19}, {72, 18}}},
    {15, 2, {{0, 4}, {932, 21}}},
    {16, 4, {{0, 4}, {956, 31}, {53, 19}, {72, 18}}},
    {17, 6, {{0, 4}, {956, 31}, {194, 16}, {132, 4}, {53, 19}, {72, 18}}},
    {18, 2, {{0, 4}, {360, 16}}},
    {19, 5, {{0, 4}, {956, 31}, {732, 31}, {53, 19}, {72, 18}}},
    {20, 4, {{0, 4}, {956, 31}, {72, 18}, {53, 19}}},
};

// Input table (_input). Every key starts with the system code; field offsets
// and widths: device id 15/31, kind 46/3, time stamp 49/12, descending key
// 61/12, id 73/9, location 96/31, label 127/31. The look-ups clear the field
// that follows the ones they fill, so their find starts before every stored
// value of it:
//  key 0: kind and id, then the time stamp (oldest first)
//  key 2: kind and id, then the descending key (newest first)
//  key 4: kind, device id and id
//  key 5: device id, then the id
//  key 6: label, then the location text
//  key 7: kind and device id, then the time stamp (oldest first)
constexpr key_def kInptKeys[] = {
    {0, 4, {{0, 4}, {46, 3}, {73, 9}, {49, 12}}},
    {2, 4, {{0, 4}, {46, 3}, {73, 9}, {61, 12}}},
    {4, 4, {{0, 4}, {46, 3}, {15, 31}, {73, 9}}},
    {5, 3, {{0, 4}, {15, 31}, {73, 9}}},
    {6, 3, {{0, 4}, {127, 31}, {96, 31}}},
    {7, 4, {{0, 4}, {46, 3}, {15, 31}, {49, 12}}},
};

// Event table (_event). Field offsets and widths: due time 4/12, parent
// 16/12, owner PIN 28/11, start time 50/12, kind 62/1, type 64/2, selector
// 66/1, subject 68/12.
//  key 0: kind and selector, then due time and parent (the next due first)
//  key 1: type and parent
//  key 3: type, owner PIN and subject, then the start time
constexpr key_def kEvntKeys[] = {
    {0, 5, {{0, 4}, {62, 1}, {66, 1}, {4, 12}, {16, 12}}},
    {1, 3, {{0, 4}, {64, 2}, {16, 12}}},
    {3, 5, {{0, 4}, {64, 2}, {28, 11}, {68, 12}, {50, 12}}},
};

// Voice-message table (_voice). Field offsets and widths: owner kind 4/1,
// state 5/1, record kind 6/1, owner PIN 38/11, id 49/12, related record 73/12.
//  key 0: owner PIN, owner kind and state, then the id
//  key 4: owner PIN
//  key 5: owner kind, record kind and related record, then the id
constexpr key_def kVoicKeys[] = {
    {0, 5, {{0, 4}, {38, 11}, {4, 1}, {5, 1}, {49, 12}}},
    {4, 2, {{0, 4}, {38, 11}}},
    {5, 5, {{0, 4}, {4, 1}, {6, 1}, {73, 12}, {49, 12}}},
};

// Customer table (_cust). Field offsets and widths: last name upper 4/19,
// first number 42/11, call type 249/13, second number 479/11, third number
// 508/11. Key 0 is the code alone (the engine opens a table by its key 0).
//  key 2: first and second number, then the last name the look-ups clear
//  key 3: second and first number, then the last name
//  key 4: first and third number
//  key 5: call type
constexpr key_def kCustKeys[] = {
    {0, 1, {{0, 4}}},
    {2, 4, {{0, 4}, {42, 11}, {479, 11}, {4, 19}}},
    {3, 4, {{0, 4}, {479, 11}, {42, 11}, {4, 19}}},
    {4, 3, {{0, 4}, {42, 11}, {508, 11}}},
    {5, 2, {{0, 4}, {249, 13}}},
};

// Sort table (_sort). Field offsets and widths: kind 4/1, byte 5/1, mirrored
// record number 6/12, names 118/31 and 149/31, PIN 273/11.
//  key 1: the two names (the system removal clears both)
//  key 6: mirrored record number, kind and byte 5
//  key 7: PIN
constexpr key_def kSortKeys[] = {
    {0, 1, {{0, 4}}},
    {1, 3, {{0, 4}, {118, 31}, {149, 31}}},
    {6, 4, {{0, 4}, {6, 12}, {4, 1}, {5, 1}}},
    {7, 2, {{0, 4}, {273, 11}}},
};

// Link table (_link). Key 3: link PIN 51/11, then the creation time 93/12
// that the look-ups clear.
constexpr key_def kLinkKeys[] = {
    {0, 1, {{0, 4}}},
    {3, 3, {{0, 4}, {51, 11}, {93, 12}}},
};

// Sign table (_signs): device id 4/31, visual group 35/31, intercom group
// 66/31. The walks fill the leading name and empty or blank the one after.
//  key 0: device, then group; key 1: group, then device; key 2: device and
//  intercom group.
constexpr key_def kSignKeys[] = {
    {0, 3, {{0, 4}, {4, 31}, {35, 31}}},
    {1, 3, {{0, 4}, {35, 31}, {4, 31}}},
    {2, 3, {{0, 4}, {4, 31}, {66, 31}}},
};

// Command-list table (_stst): key 1 gives one message's lines of one
// operation by column A (directory 4/31, message 40/31, operation 71/8,
// column A 79/31): the SETVARL line that sets a variable. Key 2 gives the
// lines whose columns A and B (79/31, 113/31) name one message: the rename
// of a directory or message rewrites them.
constexpr key_def kStstKeys[] = {
    {0, 1, {{0, 4}}},
    {1, 5, {{0, 4}, {4, 31}, {40, 31}, {71, 8}, {79, 31}}},
    {2, 3, {{0, 4}, {79, 31}, {113, 31}}},
};

// Personal-variable table (_pvar): key 2 is the PIN 9/11 (a PIN's values
// in the order they were filed).
constexpr key_def kPvarKeys[] = {
    {0, 1, {{0, 4}}},
    {2, 2, {{0, 4}, {9, 11}}},
    // key 1: one person's value of a variable under a key value (marks
    // 4/2 and 6/3, PIN 9/11, name 20/20, key value 40/51).
    {1, 6, {{0, 4}, {4, 2}, {6, 3}, {9, 11}, {20, 20}, {40, 51}}},
};

// Session table (_session): every key is the code, the kind 4/1, the fields
// a search fills and the descending add-time key 462/12, which searches set
// to blanks so that the newest session of the fields comes first. Device id
// 380/16, Windows user name 396/50, PIN 474/11.
// Call records of an SMDR input (kinds 1 to 3): key 1 kind, flag, session
// name 68/31; key 2 kind, flag, device 6/31, station 165/31; key 3 kind,
// device, section 236/51, item number 367/12; key 4 kind, device, section,
// data text 287/80.
constexpr key_def kSessKeys[] = {
    {0, 1, {{0, 4}}},
    {1, 4, {{0, 4}, {4, 1}, {5, 1}, {68, 31}}},
    {2, 5, {{0, 4}, {4, 1}, {5, 1}, {6, 31}, {165, 31}}},
    {3, 5, {{0, 4}, {4, 1}, {6, 31}, {236, 51}, {367, 12}}},
    {4, 5, {{0, 4}, {4, 1}, {6, 31}, {236, 51}, {287, 80}}},
    {6, 4, {{0, 4}, {4, 1}, {380, 16}, {462, 12}}},
    {7, 4, {{0, 4}, {4, 1}, {474, 11}, {462, 12}}},
    {8, 5, {{0, 4}, {4, 1}, {380, 16}, {474, 11}, {462, 12}}},
    {10, 4, {{0, 4}, {4, 1}, {396, 50}, {462, 12}}},
};

// Thread table (_thrd). Key 0: the message's id 64/12 and record number
// 52/12; key 3: archive number 112/12, archive record number 76/12 and
// archive id 88/12.
constexpr key_def kThrdKeys[] = {
    {0, 3, {{0, 4}, {64, 12}, {52, 12}}},
    {3, 4, {{0, 4}, {112, 12}, {76, 12}, {88, 12}}},
};

#define CODE_ONLY kCodeOnly, 1
#define KEYS(k) k, static_cast<int>(sizeof(k) / sizeof(k[0]))

constexpr table_def kTables[TABLE_DEF_COUNT] = {
    {0, "NONE", nullptr, 0, nullptr, 0},
    {1, "BARC", nullptr, 2688, KEYS(kBannKeys)},
    {2, "FARC", nullptr, 436, KEYS(kForwKeys)},
    {3, "CONN", "CONNISAM", 344, KEYS(kConnKeys)},
    {4, "TGNC", "TGNCISAM", 472, CODE_ONLY},
    {5, "SYSP", "SYSPISAM", 2392, KEYS(kSyspaKeys)},
    {6, "PVAR", "PVARISAM", 1804, KEYS(kPvarKeys)},
    {7, "STAF", "STAFISAM", 1116, KEYS(kStafKeys)},
    {8, "BANN", "BANNISAM", 2688, KEYS(kBannKeys)},
    {9, "HARD", "HARDISAM", 864, KEYS(kHardKeys)},
    {10, "BVAR", "BVARISAM", 1152, CODE_ONLY},
    {11, "DATE", "DATEISAM", 468, KEYS(kDateKeys)},
    {12, "_WTC", "WTCISAM", 6332, KEYS(kWtcKeys)},
    {13, "SESS", "SESSISAM", 488, KEYS(kSessKeys)},
    {14, "INPT", "INPTISAM", 560, KEYS(kInptKeys)},
    {15, "HIST", nullptr, 0, nullptr, 0},
    {16, "CLAS", "CLASISAM", 2436, KEYS(kClassKeys)},
    {17, "STAT", nullptr, 0, nullptr, 0},
    {18, "SIGN", "SIGNISAM", 868, KEYS(kSignKeys)},
    {19, "CUST", "CUSTISAM", 2020, KEYS(kCustKeys)},
    {20, "STST", "STSTISAM", 944, KEYS(kStstKeys)},
    {21, "VOIC", "VOICISAM", 1384, KEYS(kVoicKeys)},
    {22, "DIST", "DISTISAM", 576, KEYS(kDistKeys)},
    {23, "LIST", "LISTISAM", 660, KEYS(kListKeys)},
    {24, "FIFO", "FIFOISAM", 768, KEYS(kFifoKeys)},
    {25, "FORW", "FORWISAM", 436, KEYS(kForwKeys)},
    {26, "GSCH", "GSCHISAM", 172, KEYS(kGschKeys)},
    {27, "EVNT", "EVNTISAM", 288, KEYS(kEvntKeys)},
    {28, "ARCH", "ARCHISAM", 64, KEYS(kArchKeys)},
    {29, "GRAF", "GRAFISAM", 6184, KEYS(kGrafKeys)},
    {30, "SORT", "SORTISAM", 1028, KEYS(kSortKeys)},
    {31, "LINK", "LINKISAM", 1412, KEYS(kLinkKeys)},
    {32, "THRD", "THRDISAM", 524, KEYS(kThrdKeys)},
    {33, "DUPL", nullptr, 0, nullptr, 0},
    {34, "SONI", nullptr, 0, nullptr, 0},
};

}  // namespace

const table_def* table_def_by_database(int database) {
    if (database < 0 || database >= TABLE_DEF_COUNT) return nullptr;
    return &kTables[database];
}

const table_def* table_def_by_config_key(std::string_view name) {
    std::string n(name);
    for (const table_def& t : kTables)
        if (t.config_key && t.record_size > 0 && strcasecmp(t.config_key, n.c_str()) == 0)
            return &t;
    return nullptr;
}

const table_def* table_def_by_name(std::string_view name) {
    for (const table_def& t : kTables)
        if (!t.config_key && t.record_size > 0 && name == t.name) return &t;
    return nullptr;
}

const key_def* table_key(const table_def* table, int key) {
    if (!table) return nullptr;
    for (int i = 0; i < table->key_count; ++i)
        if (table->keys[i].key == key) return &table->keys[i];
    return nullptr;
}
