// What the signs of this node were given to show, kept so that a sign whose
// line dropped is shown it again once its port is open again.
//
// The display command notes each "VB" it carries out for a sign with message
// slots (before the write, whose failure is what this memory is for): the
// last text of each slot and the last run sequence, in the order they came.
// A clear starts the memory afresh with the clear itself; clock settings,
// resets and raw commands are not kept. When the port walk opens a closed
// port again, the kept records are carried out once more, in their order, so
// the sign ends with what it would have shown had its line never dropped;
// a clear followed by texts is left out of that replay (the texts rewrite
// what it would empty), so the sign is never blanked on the way.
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

// The desktop's virtual signs (ticker displays) across a lost connection.
// Their device records go with the device list when the link to the server
// is lost, and nothing the server queued shows them again: an alert sent
// once (`tgserver alert`) would be gone from the screen after a blip. So the
// display command notes, by device id, what each showed last: the lines its
// letters name (their texts as the line table held them), its flags and its
// colours (the sync gives the signs the server's display settings, and a
// text shown again without its own colours can come back in the colour of
// the background); a clear is noted the same way. When the link is lost the notes are held.
// Once the link is back, the node's sync is done and the node has carried
// out everything the server had queued for it (the first pass of the node
// loop that finds nothing more), each virtual sign the sync gave back whose
// note is still held shows it again, once, without its sounds. A display
// the server sent meanwhile (an alert queued during the loss, a clear, the
// server's own messages sent again after the sync) replaces the note as it
// replaces what the sign shows, so what the server replaced or cleared is
// never brought back, not even for a moment. A display of a message the
// server keeps (its record names the message record) leaves no note: the
// server shows such a message again itself at the node's sync while it is
// active, and a message stopped while the node was away must stay away.
//
// Banner thread only, like the device list.
//
// Notes the display of the letters (line and sound letters) with the flags
// and the colours it was given (COLORREF values); a message record above 0
// (the display's "dwc_bann_recno") forgets the sign's note instead.
void banner_note_virtual_shown(const _hardware* device, const char* letters, int flags,
                               long message_record, int text_colour, int background);
// The link was lost: each note is to be shown again once its sign is back.
void banner_hold_virtual_shown();
// The sync of the link's new connection has ended: the device list is back.
void banner_virtual_sync_done();
// The node is quiet after its sync: each virtual sign of the device list
// whose note is still held shows it again; no note stays held. The number
// of signs shown again. Nothing before the sync's end (banner_virtual_sync_done):
// the notes stay held.
int banner_show_virtual_held();
// True while a held note is displayed (the desktop's display call comes from
// a showing again, not from a delivery of the server).
bool banner_showing_virtual_again();
// Forgets the notes (a banner thread that starts; tests).
void banner_forget_virtual_shown();
