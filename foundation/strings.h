// Bounded string routines over fixed-size, NUL-terminated buffers.
// Every size argument is the whole buffer, NUL included.
#pragma once

int string_copy_max(char* destination, const char* source, int size);
int string_append_max(char* destination, const char* source, int size);
void string_pad_blanks(char* text, int size);
void string_copy_pad(char* field, const char* source, int size);
int string_has_text(const char* buffer, int n);
