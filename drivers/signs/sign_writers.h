// The writers of the sign families whose frames the node puts on a sign's
// port or connection itself: Alpha and BetaBrite, Color Cell, Phoenix, HX
// and Prolite. Only each family's own module calls them, through this table,
// so that tests can record the frames in their place.
//
// Until the drivers are registered (drivers.h) every entry writes nothing:
// the delivery registration sets the Alpha and BetaBrite, Color Cell and
// Phoenix writers, the full one the HX and Prolite writers as well.
//
// Threads: registered once at start-up (tgsign on the GUI thread before the
// banner thread starts, tgserver-engine at its start), called on the thread
// that runs the engine; a plain global without a lock.
#pragma once

struct _hardware;

// What a delivery runs on a serial sign besides its text, as the display
// record handed to the family holds it: the sequence of the sign's slots
// (digits, NUL-terminated; empty: none) and the sound that goes with the
// message (0 none). A writer reads these, never the work queue's record.
struct SignRun {
    const char* sequence = "";
    int sound = 0;
};

struct SignWriters {
    // A frame of the Adaptive protocol, the Color Cell sign's prepared text,
    // a Phoenix frame: the flags are the kDeliver... of device_drivers.h
    // (default: nothing sent).
    void (*send_to_banb)(_hardware* device, const char* text, int slot, int flags);
    void (*send_to_banc)(_hardware* device);
    void (*send_to_phoenix)(_hardware* device, const char* text, int slot, int flags);
    // The HX and Prolite signs: a message, a slot or operation, flags, a
    // mode and what the delivery runs (default: nothing sent, 0).
    int (*send_to_hx)(_hardware* device, const char* text, int slot, int flags, int mode,
                      const SignRun& run);
    int (*send_to_prolite)(_hardware* device, const char* text, int slot, int flags, int mode,
                           const SignRun& run);
    // One frame and its reply: 0 when the sign accepted it (default -1).
    int (*send_data_to_hx)(_hardware* device, const char* text, int a, int b);
    int (*send_data_to_prolite)(_hardware* device, const char* text, int a, int b);
};

// Takes every non-null entry; the others stay as they are.
void sign_writers_register(const SignWriters& writers);
// Back to the defaults (tests).
void sign_writers_reset();
// The table in use; every entry is set.
const SignWriters& sign_writers();
