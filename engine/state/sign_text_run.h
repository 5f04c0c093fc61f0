// The sequences of neutral items (sign_text_items.h) of the current
// formatting, kept for the sign families' encoders: a family encodes a text
// only when a device of the family is handed it, while one formatting still
// serves every device of a sign group whatever their families.
//
// The formatting (sign_format.h) hands each sequence here as it makes it; a
// Begin item without the prepared flag starts a new run and drops the one
// before, whose items no encoder needs again (each encoder starts its
// buffers at that Begin and its state at the Walk after it). Just before the
// engine hands a family a device whose text the family reads or changes (its
// show, its text, the test message, a clear, a record, a run of the
// sequence), sign_text_run_encode gives the family's encoder the sequences
// of the run it has not yet had, in their order; rows that share one
// encoder are brought up once. A family's module that hands on another
// family's text (the fallback's Adaptive frames) brings that encoder up the
// same way.
//
// The items carry every value an encoder reads (the device's facts among
// them: see SignItem::Begin), so a run handed over later writes the bytes the
// formatting would have written then; no device is kept.
//
// Threads: the thread that runs the engine (see sign_format.h); the run is a
// process-wide plain global without a lock.
#pragma once

#include "engine/state/sign_text_items.h"

struct SignFamily;

using SignTextEncoder = void (*)(const SignTextItems& items);

// Keeps a sequence of the current formatting.
void sign_text_run_add(const SignTextItems& items);
// Hands the encoder the sequences of the run it has not yet had (null:
// nothing).
void sign_text_run_encode(SignTextEncoder encode);
// The same for the encoder of a family's row (null: nothing).
void sign_text_run_encode_family(const SignFamily* family);
// Every registered family's encoder brought up to date (tests that read the
// families' texts as a formatting left them).
void sign_text_run_encode_all();
