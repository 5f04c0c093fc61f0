// One request sent whole in the binary transfer mode on a text-mode link.
//
// The text mode writes a record's texts up to their first NUL, so a record
// whose bytes matter past a NUL (a work-queue input block begins with zero
// bytes) would reach the server empty. Such a request travels as the binary
// mode sends it: the 34-byte header in one packet flagged last, a result
// packet "0", then the record. The server answers it in the binary mode too
// (one result packet: no currency, no replay index), so neither side's replay
// index moves and every other request of the connection stays in text, byte
// for byte. A server tells the two apart by the first data byte: a text
// message always begins with the blank of " kdatabase=", a binary header with
// a digit of its database number.
//
// Threads: the thread that runs the link (the banner thread in tgsign, serve's
// loop thread for a session); the link state it works on is thread-local.
#pragma once

#include <cstddef>

// Sends the request in the binary mode and reads its binary reply: the
// reply's result, or -1 on a link failure. The currency is left as it was
// (a binary reply carries none). On a link that is not in text mode, or for
// numbers the link refuses, the request goes as the link's own mode sends it.
int tio_request_binary(int key, int database, int command, void* record, long record_number,
                       int size, int* currency);

// Whether a message (the data of a request's first message) is a binary
// request header: 34 bytes, a digit first, fields that parse.
bool tio_is_binary_request(const char* data, size_t length);
