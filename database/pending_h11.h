// Temporary declarations of routines other modules provide (see pending_h11.cpp).
#pragma once

// Dotted IP address text as a 32-bit number (hardware utility operations).
long HardwareIPToNumber(const char* text);
