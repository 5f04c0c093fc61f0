// The sign families' encoders of the neutral sign text (sign_text_items.h):
// each writes one family's buffers of sign_buffers.h from the items.
//
// Threads: the thread that runs the engine (see sign_format.h).
#pragma once

#include "engine/state/sign_text_items.h"

void alpha_text_encode(const SignTextItems& items, const _hardware* device);
void phoenix_text_encode(const SignTextItems& items, const _hardware* device);
void phoenix5010_text_encode(const SignTextItems& items, const _hardware* device);
void color_cell_text_encode(const SignTextItems& items, const _hardware* device);
void ticker_text_encode(const SignTextItems& items, const _hardware* device);
