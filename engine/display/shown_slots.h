// What the signs of this node were given to show, kept so that a sign whose
// line dropped is shown it again once its port is open again.
//
// The display command notes each "VB" it carries out for a sign with message
// slots (before the write, whose failure is what this memory is for): the
// last text of each slot and the last run sequence, in the order they came.
// A clear starts the memory afresh with the clear itself; clock settings,
// resets and raw commands are not kept. When the port walk opens a closed
// port again, the kept records are carried out once more, in their order, so
// the sign ends with what it would have shown had its line never dropped.
// Line printers are not kept: printing again is not showing again.
//
// Banner thread only, like the device list. Keyed by the device's hardware
// record number, so a device that the server's records rebuild keeps its
// memory; a device deleted from the list loses it.
#pragma once

struct _hardware;
struct _wtc;

// Notes a display command for the device (no effect while replaying).
void banner_note_shown(const _hardware* device, const _wtc& record);
// Carries out the kept display commands of the device again, in order; the
// work-queue record buffer is given back as it was. The number carried out.
int banner_show_again(_hardware* device);
// Forgets the device's display commands.
void banner_forget_shown(long record_number);
// Forgets everything (tests; a node that starts again).
void shown_slots_reset();
