// Device checks at the end of a node-loop pass, for devices whose connections
// need care without any command: the media player's USB camera is checked
// every five minutes, external strobes are reconnected every hour, signs
// that cannot answer are rewritten every two minutes (a setting), devices
// whose port is closed (a failed open, a line that hung up, or a port a
// driver disabled after a failure) are opened again once a minute, every
// few seconds for a while after a line dropped or a sync loaded devices, and
// a line that hangs up raises its device's alert, so a device that comes back is
// used again without a command (a reopened display is shown again what it was
// given while its line was down, and asks the server for its messages), the
// link checks of TNPP transmitters are answered, and the
// contact polling is paced.
//
// Threads: the banner thread only, like the device list; the walk's state is
// a plain module global without a lock.
#pragma once

struct _hardware;

// Called after each pass of the node loop with the pass's status. The camera
// check, the TNPP link checks and the contact pacing run on every pass; the
// strobe reconnect, the port walk and the rewrite of the one-way signs when
// the pass found nothing to do
// (status 0), after 160 busy passes, or on every pass while the engine serves
// one synced device record.
void banner_periodic_device_checks(int pass_status);

// The camera script "-v4l_check" every 300 seconds while the appliance's
// camera flag file is not empty (never in sync mode); the first sighting of
// the flag only schedules it.
void banner_usb_camera_check();
// Every hour: each external strobe's port is closed and opened again.
void banner_reconnect_strobes();
// With TNPP_ALWAYS_CONNECT 1: what a TNPP transmitter sent between pages is
// read and answered (an empty packet with ACK, a link check ENQ with EOT); a
// read error closes and reopens its port and ends the checks of the pass.
void banner_tnpp_link_checks();

// The retry walk over closed ports, due once a minute on the engine clock,
// every few seconds for some minutes after a line dropped or a sync left
// ports to it (banner_retry_ports_soon). It tries every closed device, the
// networked ones from the cursor on until one connect used up seconds of
// the node's time (the next walk's networked tries start after it). A
// device opened again is shown what it missed; its alert, raised when its
// line failed, is cleared once that went well, or for a sign by what it
// took of it (HardwareTroubleEnd: a write its line took, its answer).
void banner_retry_closed_ports();

// Every TGBANNER_SIGN_REWRITE_SECONDS on the engine clock (0: never): each
// sign on an open port that is not asked whether it still holds its pages
// (its family has no check question, or its record takes no part in the
// sign checks: dhc_verify unset) and whose family writes a page without
// running it (the RCD signs, an Alpha or HX without dhc_verify) is given
// again what the node keeps of it, each page first, then its run sequence,
// without sounds (display_batch_rewrite): a sign that lost its memory with
// its line up (a power blip) shows its alerts again within the interval. A
// family that cannot write a page alone is left out: each kept text would
// run the sequence it came with, which may name pages of alerts stopped
// since, still in the sign's memory. The first rewrite comes an interval
// after the first call.
void banner_rewrite_one_way_signs();

// Open device lines watched on every pass: a line whose other end hung up
// (POLLHUP, POLLRDHUP: a pty or USB-serial device gone, a terminal server
// or unit that closed the connection) is closed with a report; a line that
// was open at the last look and is closed now (hung up, or closed by its
// driver after a failed write) makes the walk due at once and quick (every
// few seconds for some minutes), so the sign is opened again and shown what
// it showed within moments of its line's return.
void banner_watch_lines();
// The next walk is due at once, starts at the head of the list and comes
// quickly (every few seconds) for some minutes from now.
void banner_retry_ports_soon();
// The walk comes quickly for some minutes from now (a sync loaded a device
// whose port did not open).
void banner_walk_quickly();
// A sync loaded a device on a local port and left its opening to the node:
// the walk comes soon, and the sync's end opens it before what the server
// then shows the node's devices arrives (banner_open_untried_ports).
void banner_port_waits_for_walk(const _hardware* device);
// At the end of a sync: opens the ports the sync left closed that nothing
// has tried yet, so the sync's deliveries (a paged sign's set-up through its
// terminal, the signs' clears) find them open instead of raising a false
// alert. A port that fails to open raises its device's alert; the walk
// tries it again. A sign whose writes found its port closed since it last
// opened is given what the node keeps of it (banner_show_again) once it
// opens; the open itself takes no sign out of trouble.
void banner_open_untried_ports();
// A device whose closed port is open again (by the walk, or by a sync that
// gave it its record unchanged): logged, its kept pages sent, what its sign
// was given shown again and the server asked for its messages.
void banner_port_now_active(_hardware* device);

// Tests: the next walk is due at once and starts at the head of the list.
void port_checks_reset();
