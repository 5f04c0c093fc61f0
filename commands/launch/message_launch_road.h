// The server's one road for starting a stored message on behalf of something
// other than a person at a console (a device whose state changed, a hot key,
// a work-queue command, a command list): find the definition, check its
// activation control, fill in recipient and launch variables, rewrite the
// record and queue an "LL" request for the server's own banner process. The
// display step that hands a launched message to the devices lives here too.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command that queues a launch; it works on the table modules' process-wide
// record buffers without a lock.
#pragma once

struct _hardware;

// The message record number, or 0 when the message was not found or its
// activation control refused the launch. Every pointer may be null; a null
// directory means "SYSTEM.DEFAULT". `unused` is not read.
long BannerLaunchMessage(const char* directory, const char* name, int device_flag,
                         const char* label, const char* launching_pin, const char* device_id,
                         const char* recipient_pin, const char* node_name, long hardware_record,
                         const char* media_path, const char* unused, const char* sign_group,
                         const char* audio_group);

// The name of a device's alarm status (the hardware record's byte): "Alarm",
// "Trouble", "Clear", "Supervisory", "Offline", "Decommissioned", otherwise
// "None". A launch for a device gives it as "#devicestate".
const char* device_alarm_status_name(int status);

// Gives the engine its road to BannerLaunchMessage (the command engine's start).
void message_launch_register_hook();

// Queues the "LL" request that ends a launch: the current message record,
// the hardware record and flag given, for the server's own banner process.
void queue_launch_request(long hardware_record, long flag_value);

// A launch request reads its variables from the message's stream when the
// loop carries it out, so a second launch of the same message must not
// rewrite them before then. The launch roads note the "LL" they have just
// queued (the current work-queue record) for the message record, and carry
// out a noted request of a message still waiting before they launch that
// message again; the caller's variables, command-list context and current
// hardware and staff records are kept.
void launch_note_waiting_request(long record);
void launch_carry_out_waiting_request(long record);

// Handler of the work-queue command "LD": launches the message named in the
// request from the default directory.
void BannerLaunchQueuedMessage();
// Its row in the server's dispatch table.
int launch_queued_message_row(int argument);

// Handler of the launch request "LL" (removed before it runs): the message
// it names becomes a new instance with the launch variables of the request's
// stream, and the instance is delivered as a console's launch is ("BN"), so
// that hot keys, system alerts, "LD" requests, CAP events, schedules and
// command lists reach the devices. The record's row in the dispatch table.
void BannerCarryOutLaunchRequest();
int launch_request_row(int argument);

// The display step of a launched message: resolves the current message's
// destination and hands it to `device` (every device when null).
int display_new_message(_hardware* device, int slot, long stream, int load_a, int load_b,
                        int expiry, int message_type, char* operation, int fifo);
