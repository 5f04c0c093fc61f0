// Pages that a paging terminal's line could not carry, kept so that they go
// once the line is back: the paging terminals get what the signs get from
// shown_slots.h.
//
// The paging driver keeps, for every kind of transmitter, the work-queue
// record of a page whose call failed (the transmitter never answered, its
// port was closed or failed); an answer of the transmitter (a refusal, the
// rule violation) is no failure of the line and is not kept. The kept pages
// go again, in the order they failed, when the walk over closed ports opens
// the transmitter's port again or finds it open (a TNPP link that opens for
// each call, closed between calls, is tried as a new page tries it), and
// before a new page for the same transmitter: a new page waits behind those
// that still cannot go (kept too, without a try), so that a sign paged
// through the terminal gets its frames in their order. A replay stops at the
// first page that fails again, so a line still down holds the node for one
// call, not one per page. A transmitter keeps at most kKeptPages; when more
// fail the oldest goes, logged.
//
// Banner thread only, like the device list. Keyed by the transmitter's
// hardware record number, so a transmitter that a sync rebuilds keeps its
// pages; one deleted from the list loses them.
#pragma once

struct _hardware;
struct _wtc;

inline constexpr int kKeptPages = 60;

// Keeps the page record for the transmitter (no effect while replaying the
// same record: a replay that fails keeps it by itself).
void banner_keep_failed_page(const _hardware* transmitter, const _wtc& record);
// Whether pages wait for the transmitter.
bool banner_pages_kept(long record_number);
// Sends the transmitter's kept pages again, in order, through the paging
// command, while its port is open (or its link opens per call): the number
// that went. Stops at the first
// that fails again; nothing while a replay runs. The work-queue record buffer
// is given back as it was.
int banner_page_again(_hardware* transmitter);
// Forgets the transmitter's pages.
void banner_forget_pages(long record_number);
// Forgets everything (tests; a node that starts again).
void kept_pages_reset();
