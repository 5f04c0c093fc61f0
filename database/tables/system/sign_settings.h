// The sign display settings of the system parameters (font, colours, size,
// scrolling, speed, lockout), handed to the desktop's store of them.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The registered store is a process-wide plain global
// without a lock, set once at start-up.
#pragma once

// The desktop's store of the sign display settings. The desktop registers
// its own at start-up; until then a no-op that returns 0 stands in.
using sign_settings_store_fn = int (*)(const char* font_name, int bold, int background_color,
                                       int text_color, int font_size, int scroll_or_static,
                                       int speed, int lockout);
void system_register_sign_settings_store(sign_settings_store_fn store);

// Hands the display settings of the system-parameter record (a zeroed record
// while the table is closed) to the store: its answer.
int system_apply_vantrel_display();
