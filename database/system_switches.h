// Display settings, configuration switches and small routines kept with the
// protocol module.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The sign-settings store, the fork switches and the alarm
// seconds are process-wide plain globals without a lock.
#pragma once

// The desktop's store of the sign display settings. The desktop registers
// its own at start-up; until then a no-op that returns 0 stands in.
using sign_settings_store_fn = int (*)(const char* font_name, int bold, int background_color,
                                       int text_color, int font_size, int scroll_or_static,
                                       int speed, int lockout);
void system_register_sign_settings_store(sign_settings_store_fn store);

int system_apply_vantrel_display();
int system_fork_devices();
int system_fork_all_signs();
void phone_letters_to_digits(const char* text, char* output);
int text_has_reserved_chars(const char* text);
void port_set_alarm(int seconds);
int port_alarm_seconds();
// Bytes free on the disk that holds the path (capped at the largest int),
// and the full number as text; 0 and no text when it cannot be looked at.
int system_disk_free(const char* path, char* output, int size);
int system_version_differs(const char* first, const char* second);
