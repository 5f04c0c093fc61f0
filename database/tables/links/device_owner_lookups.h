// Look-ups that join a device to its owner: the hardware table answers the
// device, the staff table whether its owner is a known user and which
// devices a user carries. They stand above both families, so neither table
// module reaches into the other.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). They work on the table modules' process-wide record
// buffers, which hold no lock.
#pragma once

// The device whose address holds the e-mail address up to its first "@"
// (key 13, from the address cut there) when its pager name belongs to a
// known user: 1 or 0.
int db_hard_find_email_owner(const char* address);

// The kinds of the staff member's two text devices (PIN, 11): bit 1 for a
// text pager, else 2 for a numeric pager, else 4 for a vibrating pager; 0
// when the PIN has no text or no member has it.
int db_hard_staff_pager_flags(const char* pin);
