// Temporary declarations of routines another module provides (see pending_h3.cpp).
#pragma once

// Provided by h1 (company names and program type).
extern int program_type;
// Provided by h1 (text conversion and decoding).
int string_match_template(const char* text, const char* const* templates, char* output, int size);
// Provided by h1 (system services).
int SystemHostedServerGetName(char* buffer, int size);
int SystemHostedServerGetInformation(const char* name, char* output, int size);
