// Small helpers of the stream and variable-scope code over the stream
// record buffer: the search key of a stream record, the value behind a
// long-value reference, trimmed copies and the other mark of a name.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock; they read the stream table's buffer.
#pragma once

#include <cstring>
#include <string>

#include "database/tables/messages/stream.h"
#include "foundation/strings.h"

namespace stream_fields {

constexpr int kNameSize = 20;
constexpr int kLongValue = 345;

// Copies a text up to the output's size (NUL included), trailing blanks cut.
void copy_out(char* out, int size, const char* text);
inline void empty_out(char* out, int size) {
    if (out && size > 0) out[0] = 0;
}

inline char other_mark(char mark) {
    return mark == '#' ? '?' : '#';
}

// The stream buffer cleared and set to (code, stream or blank, name).
void stream_key(long stream, const char* name, bool blank_stream = false);
// Finds (code, stream, name) by key 0; true when that record is current.
bool find_stream_record(long stream, const char* name, bool blank_stream = false);
// True while the buffer holds a record of the code, stream and name given
// (the name blank-padded already).
bool record_is(long stream, const char* padded_name);
// The value of the record: the long text behind a long-value reference
// ("" when that record is gone), else the stored value.
std::string stored_value(const _forw& f);

}  // namespace stream_fields
