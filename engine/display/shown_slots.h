// What the signs of this node were given to show, kept so that a sign whose
// line dropped is shown it again once its port is open again.
//
// The display command notes each "VB" it carries out for a sign with message
// slots (before the write, whose failure is what this memory is for): the
// last text of each slot and the last run sequence, in the order they came.
// A clear starts the memory afresh with the clear itself; clock settings,
// resets and raw commands are not kept. Line printers are not kept: printing
// again is not showing again.
//
// A sign is shown again in the order that never shows a page it should not:
// the page of each slot the last run sequence names, written alone, then
// that run sequence once. A slot the sign no longer runs (its alert stopped
// while the line was down) is not written, and no run names a page before
// it was written again, so a stopped alert never comes back, not even for a
// moment. The clear the memory began with goes first only when the run names
// a slot of which no text was kept since (the clear's own default page).
// Sounds are not played again. A family whose run letters are not one a
// slot (the sequence_text step of its row) gets its records again as they
// came, a leading clear left out when texts follow.
//
// The same order holds for what the server sends after a sync of the node:
// it rewrites each sign (a clear, then each slot's message, each record with
// the sign's whole run sequence), and a new engine of the server may have
// put other messages into the slots than the sign holds. From a clear, the
// end of such a sync or a showing again, the node knows which pages the
// sign was given: a text whose run names a slot not given since writes its
// page alone and its run waits; the text that completes the pages runs
// them, and a run alone (the server's own word on what the sign runs) goes
// as it came and ends the wait. A run still waiting when the node has
// carried out everything queued (a slot the server never rewrote) is
// carried out then, as it came, and the node stops knowing until the next
// clear or sync: the order is the node's, what the sign shows is the
// server's.
//
// Banner thread only, like the device list. Keyed by the device's hardware
// record number, so a device that the server's records rebuild keeps its
// memory; a device deleted from the list loses it.
#pragma once

struct _hardware;
struct _wtc;

// Notes a display command for the device (no effect while replaying).
void banner_note_shown(const _hardware* device, const _wtc& record);
// Whether the display command (just noted) writes its slot's page alone: a
// page of a sign shown again, or a text whose run names a page not given
// since the sign's clear or the node's sync (its run waits).
bool banner_page_alone(const _hardware* device, const _wtc& record);
// Shows the device again what it was given, as above; the work-queue record
// buffer is given back as it was. The number of display commands carried out.
int banner_show_again(_hardware* device);
// Carries out each run still waiting (see above): the node has carried out
// everything queued for it. The number carried out.
int banner_run_waiting();
// A sync of the whole node has ended: the server rewrites every sign.
void banner_signs_rewritten();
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
// Such a display replaces the note as any other, except one of a message
// the sign was shown before that comes while the note is held: that is the
// server rewriting what it keeps after a sync, older than the note, which
// is shown again over it. The same holds after a sync the server gives a
// new engine of its own (the link stays, the signs are rewritten). The
// notes are written to the home folder at each change, so a new run of the
// client (the PC restarted) holds them as after a lost connection.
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
// A sync of the whole node has ended (the node's own, or one the server gave
// a new engine of its own): the server rewrites what it keeps. Each note is
// held, and shown again at the quiet pass if a kept message the sign was
// shown before went over it meanwhile.
void banner_hold_virtual_for_rewrite();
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
// Forgets the notes in memory (tests).
void banner_forget_virtual_shown();
// A banner thread that starts: the notes the last run left on disk (in the
// home folder, written at every note) are held, to be shown again as after
// a lost connection, so a desk whose client restarted (the PC rebooted)
// shows again the operator alerts it showed, unless the server sends a
// clear or a newer display first. The number of notes read.
int banner_load_virtual_shown();
