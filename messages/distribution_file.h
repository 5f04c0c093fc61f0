// Distribution member files: before a message goes to a distribution list,
// the server writes the list's members, one PIN per line, into
// "/home/tollgar/record/Users/distr<.company>.<list>.txt" (the list name as
// the header stores it, blank-padded to 30), and the delivery code walks
// that file. The logical members come first, in the order of the staff key
// of the header's sort kind, then the included person entries in PIN order;
// excluded people and (unless the system keeps them) deactivated users are
// left out.
//
// The file is written under a temporary name in its folder and renamed, so
// a reader sees the old list or the new one, never a part; a list without
// members leaves no file. A list name that cannot name a file ('/', '\',
// "..", or a name shorter than its field) writes nothing and is logged.
#pragma once

// The list is the one in the distribution buffer (its name field). With a
// path buffer: the member file's path into it (bounded by size) and its size
// in bytes, -1 when there is none; nothing is written. Without: rebuilds the
// file and answers 0 (-1 when the name cannot name a file).
long distribution_build_file_list(char* path, int size);
