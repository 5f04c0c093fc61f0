// The display records queued for one sign, carried out together.
//
// A burst of alerts reaches a node as a display record ("VB") for each slot
// text and each run sequence of each sign. Carried out one by one, a serial
// sign spends its line on pages that later records overwrite and on run
// sequences that later ones replace: twenty-six alerts took each sign of a
// site a quarter of a minute. So the display command takes the slot texts
// and run sequences of a sign whose family can write a page without running
// it (SignFamily::texts_alone) into the sign's batch instead of writing
// them, and the node writes the batches once nothing more waits for it on
// the server (the node loop asks without waiting while a batch is held), or
// before anything else it is to do for that sign, or once the first record
// of the batches was taken two seconds ago. A sign's batch holds each slot's
// last text and, last, the run sequence when one came after every text;
// written, each text but the last record goes alone (the sign runs what it
// ran), and the last record runs the new set: the sign shows the final page
// set, and never runs a page that a later record of the batch replaced. The
// batches are written in turn, one record of each sign at a time, so that
// one sign's pacing does not hold the others; a record that must go before
// a sign's batch ends (a clear, a page alone) writes every batch so.
//
// A command the sign takes as it is (its clock set, which the server sends
// every sign at the same moment) keeps its place in a sign's batch when one
// is held: the texts before it go alone before it, and the batch's last
// text or run sequence still runs the set. A text after the command still
// replaces its slot's text before it (the sign ends holding the same pages).
// So a clock set in the middle of a burst costs a slow sign its own frame
// only: it neither writes pages twice nor holds the other signs.
//
// What the node keeps to show a sign again (shown_slots.h) notes a record
// when it is taken, as it notes one written at once.
//
// Threads: the banner thread only, like the device list and the work-queue
// record buffer; the batches are a plain module global without a lock.
#pragma once

struct _hardware;
struct SignFamily;

// Takes the "VB" record in the work-queue buffer for the device into the
// device's batch (family: the row of the record's kind code): true when it
// was taken (nothing is written now), false when it is for the caller to
// carry out (after the batches, which the caller writes first). A command
// is taken only into a batch the sign already has.
bool display_batch_take(_hardware* device, const SignFamily* family);
// Whether a batch holds records.
bool display_batch_pending();
// Whether the device (by its hardware record number) has a batch.
bool display_batch_holds(long record_number);
// Writes every batch (see above) and empties them; the work-queue record
// buffer is given back as it was.
void display_batch_flush();
// Writes the batch of the device (by its hardware record number) only.
void display_batch_flush_device(long record_number);
// Writes again what the node keeps of the device's display records
// (shown_slots.h) through its batch, without their sounds (a rewrite shows
// again, it does not announce): each page first, alone, then the record
// that runs them, for a family that writes texts alone. The number of kept
// records carried out.
int display_batch_rewrite(_hardware* device);
// Forgets every batch unwritten (tests; a node that starts again).
void display_batch_reset();
