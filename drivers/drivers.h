// The device drivers' library: the drivers and hardware routines that live
// above the engine register their entries in the engine's driver table here.
// tgsign calls it once at start-up, before the banner thread runs; tests call
// it to run the engine with the real routines.
#pragma once

// Registers every entry this library provides (device_drivers_register,
// and the sign families' writers, sign_writers.h); entries it does not
// provide keep what the tables hold.
void devices_register_drivers();
// The drivers of a message's delivery alone: the sign families' writers and
// display rows (the family modules' rows first, signs/family_modules.h) and
// the paging transmitters, the part of the drivers a server
// needs to hand its displays and pages on (devices_register_drivers
// registers them too).
void devices_register_delivery_drivers();
