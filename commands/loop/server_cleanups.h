// The clean-ups of old data that the server loop's housekeeping runs when
// due: pretranslated voice messages, unheard voice mail, old sent message
// instances (one per pass while a removal runs), expired customers, stale
// desktop clients, stale mobile apps and the Sonitor records. Each sets its
// own next run.
#pragma once

// Removes at most one old "ZX" instance: the pending purge's age, else
// REMOVE_OLD_MESSAGES_AFTER days. -1 while it removes records (the next run
// is left so that it goes on at the next pass); 0 when done (the purge ends
// and the next run becomes the next 03:00).
int banner_remove_old_messages(long& next_run);
// Customers older than CUSTOMERS_DELETE_AFTER days; daily.
void banner_cleanup_customers(long& next_run);
// Pretranslated voice messages older than PRETRANSLATED_MESSAGES_DELETE_AFTER
// days (default 10), with their sound files; daily.
void banner_cleanup_pretranslated_messages(long& next_run);
// New voice mail older than UNREAD_VOICE_MAIL_DELETE_AFTER days, releasing
// the shared recording each one holds; daily.
void banner_cleanup_voice_mail(long& next_run);
// Desktop clients (kind 136) closed, not active and not seen for
// VANTREL_CLEANUP_AFTER days: their records, memberships and node log go;
// daily. A device id that is not a plain file-name part keeps its log file.
void banner_cleanup_desktop_clients(long& next_run);
// Mobile-app records not seen for MOBILEAPP_CLEANUP_AFTER days; daily.
void banner_cleanup_mobile_apps(long& next_run);
// The Sonitor table tool and reports while the Sonitor switch is set; daily.
void banner_cleanup_sonitor(long& next_run);

// The removal of old message records (db_bann_remove_old; tests put a fake
// here, null restores it).
using old_message_remover = int (*)(int kind, long age_seconds, int mode);
void server_cleanups_set_remover(old_message_remover fn);
