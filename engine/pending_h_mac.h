// Temporary stand-in for a hardware routine another module provides (the
// server-side hardware routines): resolving a device address that holds a
// MAC address. Removed when that module lands.
#pragma once

// Copies the address to out; a MAC address is resolved to the IP address
// it is known under. Until the hardware routines land the address is copied
// as it stands. 1 when it was resolved from a MAC address, else 0.
int HardwareResolveMacAddress(const char* address, char* out, int size);
