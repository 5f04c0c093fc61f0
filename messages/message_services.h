// One start-up call for the message support's services that lower layers
// reach through registries: the message options block, the note titles and
// group-number sinks, the person-name join, the speech voice, the removal of
// a user's messages, the media look-up and the whiteboard status list. Kept apart
// from message_options.h so that a caller need not see the options
// routines (whose file reader shares its name with the engine's option set).
//
// Threads: the thread that starts the node or server work calls it, before
// the services are used: the banner main on the banner thread in tgsign,
// tgserver-engine at its start. The registries it fills are plain globals
// without a lock.
#pragma once

void messages_register_message_services();

// Every service the message support registers, in one call and in the order
// they need (the table services' rights filter, the stream routines, then
// the message services above): what a program that runs the message
// support calls once at start-up.
void messages_register_all();
