// The operator's list command: "list add" creates a list record (a sign
// group, directory, audio group, organisation, message-variable definition
// and the other list kinds a launch names) through the message support's
// own creation, so the record is what the library itself would make.
#pragma once

// Runs "tgserver list ..." (argv[1] is "list"). 0 done, 2 a bad argument, a
// list that exists already or a database that cannot be opened.
int tgserver_list_command(int argc, char** argv);
