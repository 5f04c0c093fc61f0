// The clean-ups of old data that the server loop's housekeeping runs when
// due: old sent message instances (one per pass while a removal runs),
// expired customers and the Sonitor records. Each sets its own next run.
#pragma once

// Removes at most one old "ZX" instance: the pending purge's age, else
// REMOVE_OLD_MESSAGES_AFTER days. -1 while it removes records (the next run
// is left so that it goes on at the next pass); 0 when done (the purge ends
// and the next run becomes the next 03:00).
int banner_remove_old_messages(long& next_run);
// Customers older than CUSTOMERS_DELETE_AFTER days; daily.
void banner_cleanup_customers(long& next_run);
// The Sonitor table tool and reports while the Sonitor switch is set; daily.
void banner_cleanup_sonitor(long& next_run);

// The removal of old message records (db_bann_remove_old; tests put a fake
// here, null restores it).
using old_message_remover = int (*)(int kind, long age_seconds, int mode);
void server_cleanups_set_remover(old_message_remover fn);
