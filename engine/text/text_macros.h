// Text macros of the banner engine: words beginning with "#" replaced just
// before a text goes to a device or a pager (the time and date in several
// forms, the message number, the sender's signature, variables of the
// message's stream and the graphic substitution pairs), and the name
// variables of a person.
//
// The scan resumes past what it inserted, except after a stream variable,
// where it goes on inside the value so that a reference in the value is
// expanded too. Such a value can name itself: every insertion is bounded by
// the buffer, and a reference met again inside its own value stays as text.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. They read the table modules' buffers
// without a lock.
#pragma once

// Expands the macros in place (buffer of `size` bytes): references of
// defined variables, known by their kind. 1, or -1 when no message number
// could be had (the expansion stops there; the text keeps what was done).
int banner_decode_message_macros(char* text, int size);

// Sets the person's launch variables (#fullname, #deviceowner with the flag,
// #firstlasti, #lastfirsti, #lastname, #firstname, #shortname, #pin,
// #SonitorRole) under the PIN.
void banner_decode_person_variables(const char* first, const char* last, const char* short_name,
                                    const char* pin, int device_owner);

// The current message's number in decimal (one is taken and kept with the
// message when it has none, message_number_assign): 1, or 0 when every
// number is in use or the message record could not be written.
int banner_message_number(char* out, int size);
