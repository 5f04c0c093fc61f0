// The delivery rules applied to the current staff user: the delivery-device
// bit mask with its readers and switch texts, the call-at codes and the phone
// each selects, the forms of the work number, the shortening of dialled
// numbers, the critical-mode rotation through the four phone locations, the
// legacy pager-mode words, and the test that a pager or device identity is
// not already another user's. None of them reports errors: a failed table
// request reads as the absence of the record.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). They work on the table modules' process-wide record
// buffers, which hold no lock; the work-number and shortened-number texts they
// return are static buffers.
#pragma once

// Delivery-device bits of the mask (only the low 12 bits are used).
enum staff_device_bit : int {
    STAFF_DEVICE1 = 1,
    STAFF_DEVICE2 = 2,
    STAFF_DESKTOP_ALERT = 4,
    STAFF_CELL = 8,
    STAFF_OTHER = 16,
    STAFF_EMAIL = 32,
    STAFF_WORK = 64,
    STAFF_HOME = 128,
    STAFF_ACTIVE_PHONE = 256,
    STAFF_FAX = 512,
    STAFF_PUSH_TO_PHONE = 1024,
    STAFF_MOBILE = 2048,
    STAFF_EVERY_DEVICE = 4095,
};

// Readers of the current user's mask: 1 or 0.
int staff_delivers_device1();
int staff_delivers_device2();
int staff_flag_bit2();  // the desktop alert
int staff_delivers_cell();
int staff_delivers_other();
int staff_delivers_email();
int staff_delivers_work();
int staff_delivers_home();
int staff_delivers_active_phone();
int staff_delivers_fax();
int staff_delivers_push_to_phone();
int staff_delivers_mobile();
// 1 when the current user's mask is 0.
int staff_has_no_device();

// The mask as twelve yes/no numbers in the order of the editing screen:
// device 1, device 2, desktop alert, mobile, work, home, cell, other,
// e-mail, fax, active phone, push to phone; any value above 0 is yes.
constexpr int STAFF_DEVICE_FLAG_COUNT = 12;
void staff_flags_from_mask(int mask, int* flags);
int staff_mask_from_flags(const int* flags);

// The mask with the bit of the first device word of the text set (" ON") or
// cleared (" OFF"); a negative mask comes back unchanged; -1 for a text that
// names no device or says neither.
int staff_apply_device_switch(const char* text, int mask);
// Appends the names of the devices that reach the current user, joined by
// ", ", to output (size bytes); the output is never cleared.
void staff_delivery_description(char* output, int size);
// 0 only when the user exists and its mask is 0; 1 otherwise.
int staff_pin_may_receive(const char* pin);

// The number for a call-at code ('A': the user's own code) into output,
// trailing white space removed, and its option letter into option (2) when
// given: 1 for the work codes, 0 for the other phones, -1 (empty outputs)
// for "-" and unknown codes.
int staff_phone_for_call_at(char* output, int size, char* option, int code);
// 'D', 'I', 'P' and 'X' are the do-not-disturb codes; 'W' and 'X' the work codes.
int staff_call_at_is_do_not_disturb(int code);
int staff_call_at_is_work(int code);

// The work number as dialled, and its second form (each in a text of the
// module, valid until the next call).
const char* staff_work_number(const char* work_phone, const char* work_addition);
const char* staff_work_number_cut(const char* work_phone, const char* work_addition);
// The number cut to the digit count of the dialling connection named twice
// by the connection name (16 without one), at most 15 characters.
const char* staff_shorten_number(const char* number, const char* connection_name);
// The text past a leading "1" that at least nine digits follow; else the text.
const char* staff_strip_leading_one(const char* number);

// Critical mode: the letter ('W', 'C', 'H' or 'O') of the next location in
// the current user's order that has a phone, after the location given (or
// from it, with include set); its number goes to output when one is given.
int StaffCriticalModeNext(int location, char* output, int size, int include);
// Makes the location first in the order and rewrites the user; 0.
int StaffCriticalModeMoveFirst(int location);
// The default order (work, cell, home, other) into the buffer; 0.
int StaffCriticalModeReset();
constexpr int STAFF_CRITICAL_DEFAULT = (1 << 24) | (2 << 16) | (3 << 8) | 4;

// 1 and the other user's PIN (11) when the pager or device identity belongs
// to a user other than the one of record edited_record; 0 otherwise, and
// always 0 with TGCGI_SKIP_PAGER_ALREADY_IN_USE set. The hardware key and
// record and the edited user's record are put back.
int db_staff_pager_in_use(const char* identity, char* pin, int edited_record);
// 1 when a device of that pager name exists and its owner is a known user,
// who is then current.
int db_staff_device_owner_known(const char* identity);
// The legacy pager-mode word's device bits (1 device 1, 2 device 2, 4
// desktop alert); 4096 for a word that is none of them.
int staff_pager_mode_bits(const char* word);
