// The archive of sent instances: a finished instance ("NOTACTIVE" or
// "RETIRED" "ZX" record) moves with its stream into the message and stream
// archives under an archive directory, its conversation thread is pointed at
// the archived copy, and the live records go. An instance without an archive
// directory is dropped with its recordings.
//
// Whatever way the run ends, the keys of the message and archive-number
// tables, the open archive and the current message record are put back as
// the caller had them.
#pragma once

// With all 0 only the given record (callers pass the current one); with all
// above 0 every finished instance of this system. The number archived or
// dropped; -1 with archiving off, -2 when the message archive refused an
// add, -3 when the stream archive did.
int BannerArchiveZXrecords(long record_number, int all);
// The archive directory for a name (a '#' name is a variable), upper case and
// blank-padded into result (31 bytes); the directory argument is not used.
void BannerArchiveDirectoryName(long stream, char* result, const char* directory, const char* name);

// Registers the archiving of finished list members with the stream code.
void instance_archive_register();
