// The follow-up of a change of the list table ("la": a list record was
// added, "lu": one was changed). An added sign group has the engine look its
// sign groups up again; an added audio group becomes a new intercom zone at
// the head of the zone list; a changed one refills its zone. A changed global variable tied to a
// contact output reads the variable's value.
#pragma once

// mode 0 for an added list record ("la"), 2 for a changed one ("lu").
void execute_list_database_action(int mode);

// The same as a handler of the dispatch table (argument: the mode).
namespace list_action_rows {
int list_database_action(int mode);
}  // namespace list_action_rows
