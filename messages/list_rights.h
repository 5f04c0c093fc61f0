// The list rights test: whether the rights user may see and use a list, a
// message (through its restricting distribution list and its sign group), a
// user record or a sort record. An object is usable when the user's class
// ranks at least as high as the object's and, when the object names a
// restricting distribution list that exists, the user is a member of it.
// While no rights user is set (blank PIN) every object is usable: the
// library then acts for the system itself. With a rights user set, an
// object whose rights could not be read (a read of the list, distribution
// or staff table failed during the test) is not usable, and the refusal is
// logged: a failed read is never taken for "no such list".
//
// The step filters of the list, message and staff tables call the test
// through the table services, which messages_register_table_services fills
// at start-up. The test keeps the list table's key, position and buffer as
// it found them, so a filtered walk goes on from where it was; the list
// rights filter is off while the test runs, so its own look-ups see every
// list.
#pragma once

// Selectors of the rights test beside the list kinds.
constexpr int LIST_RIGHTS_USER_RECORD = 3;     // the user in the staff buffer
constexpr int LIST_RIGHTS_SORT_RECORD = 17;    // the registered sort record
constexpr int LIST_RIGHTS_RESTRICTING = 2048;  // the name is a distribution list

// The rights user: the PIN padded to 10 and the class code padded to 3.
void ListSetRightsUser(const char* pin, const char* class_code);

// Set and clear the list rights filter switch (the step filter of the list
// table passes every list while it is set).
void ListRightsFilterSuspend();
void ListRightsFilterResume();

// 1 allowed, 0 not allowed.
int ListUserMayUse(int kind_or_selector, const char* name, const char* owner);
// The same test against the object's owner list instead of its restricting
// list; the class lists of user and sort records are taken as they stand.
int ListUserMayUseByOwner(int kind_or_selector, const char* name, const char* owner);

// A sort record (1028 bytes: class code at 284, distribution list at 526) for
// selector 17 to test instead of the sort table's own record buffer; null
// goes back to the buffer. With neither, selector 17 finds no restricting list.
void ListSetSortRecord(const void* record);

// Registers ListUserMayUse, DistributionResolveClassList, ListFindOwnerGroup,
// CreateListType and DistributionDeleteOwnedRecords in the table services,
// keeping the entries other modules registered.
void messages_register_table_services();
