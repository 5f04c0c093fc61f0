// Staff removal, side files and user requests: the server's bulk removal of
// users (expired customers, a class, the members of a list, temporary users
// with ":" in their PIN) with what belongs to each removed user, the
// cancelling of a user's active messages, the whiteboard status look-up,
// guest PINs, the small per-user side files under the record folder, and
// the user-related requests of the work queue. None of it runs in the
// desktop client.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). They work on the table modules' process-wide record
// buffers, which hold no lock; the alias rebuild time is a plain global.
#pragma once

// ---- bulk removal (each answers how many users it deleted; a delete that
// fails ends the walk with the count so far) ----
// Customers ("CST") whose date stamp plus the age in days lies before now
// and who have no device 1; with a negative age every customer.
int StaffDeleteExpiredCustomers(int days, long long now);
int StaffDeleteClass(const char* class_code);
// Users whose list membership is the list, except list-class users ("LST",
// "QRV").
int StaffDeleteListMembers(const char* list);
int StaffDeleteColonPins();

// The current user's sort mirror (when the sort table is open) and the
// mobile apps the PIN owns (when the hardware table is open) are deleted.
void staff_delete_dependents(const char* pin);
// Deletes the PIN's person entries ("PE") of the distribution lists; the
// last find result.
int staff_delete_person_entries(const char* pin);

// Cancels (answers in mode 3) every ACTIVE message the PIN owns; the count.
int StaffCancelActiveUserMessages(const char* pin);
// Looks the status code up in the user's work-status list: 0 found (the
// outputs filled: status text, its byte and the text upper-cased), -1 not
// found, the code then blanked. Outputs may be null.
int StaffFindWhiteboardStatus(const char* pin, char* code, char* text, int* number,
                              char* upper_text);
// The first free guest PIN "_GPA" and four digits, into output (11).
void StaffNextGpaPin(char* output, int trace);

// ---- requests to the banner program ----
// Queues the removal of the user's location files ("SC") and a quiet
// location update ("mm"). Only ids and PINs of letters, digits, "_", "." and
// "-" (without "..") are passed on; others are logged and answered 0, as
// are blank ones. Otherwise the result of queueing the update (0 queued).
int StaffRemoveLocationFiles(const char* pin, const char* identity);
// Queues "mD" carrying the PIN, when the work queue is open.
void StaffQueuePinCommand(const char* pin);
// Called after the command loop deleted a request: nothing to do, 0.
int StaffQueueRequestHook(const char* request, long number);

// ---- side files (paths under "/home/tollgar/record/") ----
// The current user's reports-to name: op 0 or 2 write (trailing white space
// removed, nothing written for an empty text), 1 read (1 when the file held
// text), 3 remove.
int StaffReportsToNameFile(int op, char* text, int size);
// Two texts of the current user joined by ",": op 2 write, 1 read (split at
// the first ","; 1 when the file held data), 3 remove. A PIN that is not a
// plain file name has no file.
int StaffHoldUuidFile(char* first, int first_size, char* second, int second_size, int op);
// "/home/tollgar/record/Users/" + prefix + name (cut to 49 characters,
// trailing white space removed) into output: 1, or 0 with an empty output
// when the name is not a plain file name.
int staff_user_file_path(char* output, int size, const char* name, const char* prefix);
// The opt-in file of the e-mail address; 1, or 0 and an empty output.
int staff_optin_file_path(char* output, int size, const char* email);
// Removes the current user's opt-in file when the user is of class "OPT"
// and has an e-mail address.
void staff_remove_optin_file();

// ---- alias rebuild ----
// Runs "/usr/sbin/newaliases" once the pending rebuild time has passed; 0.
int StaffCheckRun_newaliases(long long now);
// The pending rebuild time (0: none). Nothing in this library sets it.
void staff_set_alias_rebuild_time(long long when);
