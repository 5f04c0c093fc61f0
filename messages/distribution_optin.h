// System opt-in lists and recent people, two further uses of the
// distribution table. Opt-in lists are distribution lists named "SYS OPT IN
// ..."; the opt-in list table gathers them with the short and web names
// under which they are offered (users join and leave them through
// DistributionPersonAdditionalPeopleUpdate). Recent-people entries ("PL")
// keep, for each owner, the last 20 people the owner dealt with.
#pragma once

constexpr int DIST_OPTIN_LIST_MAX = 50;
constexpr int DIST_RECENT_PEOPLE_MAX = 20;
inline constexpr const char* DIST_OPTIN_PREFIX = "SYS OPT IN ";

// One entry of the opt-in list table; an entry with record 0 is empty.
struct distribution_optin_list {
    long record;
    char full_name[31];   // as stored: blank-padded
    char short_name[31];  // after the prefix, trailing blanks removed
    char web_name[31];    // blanks as '_', or the fixed web name
    char code[11];        // the header's code, trailing blanks removed
    int extra1;           // kept empty
    int extra2;
    char extra_text[11];
};
extern distribution_optin_list distribution_optin_lists[DIST_OPTIN_LIST_MAX];

// Fills the table from the headers named with the prefix, in name order (at
// most 50); prints each entry and the member counts to standard output when
// the flags say so.
void DistributionLoadOptInLists(int print_entries, int print_counts);

// Records that the owner dealt with the person: refreshes the person's
// entry or adds one, removing the oldest when the owner has 20. With clear
// set, removes all of the owner's entries instead. The number of the owner's
// entries read; -1 for the acting user (nothing changes).
int DistributionRememberPerson(const char* owner_pin, const char* person_pin, int clear);
