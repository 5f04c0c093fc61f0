// The engine's road to the server command engine's message launch.
//
// The launch of a stored message (BannerLaunchMessage) belongs to the server
// command engine, a library above the engine; the engine reaches it through
// this hook, which the command engine fills at its start. A node that carries
// no command engine (the desktop client) has no launcher: a launch asked for
// there is logged and answers 0, so a lost launch is never silent.
//
// Threads: the thread of tgserver-engine (the database node's work of the
// server). The launcher is a plain global without a lock, registered by the
// command engine at its start.
#pragma once

// The launcher's signature (the command engine's BannerLaunchMessage): the
// message record number, or 0 when it was not launched.
using BannerLaunchFn = long (*)(const char* directory, const char* name, int device_flag,
                                const char* label, const char* launching_pin,
                                const char* device_id, const char* recipient_pin,
                                const char* node_name, long hardware_record,
                                const char* media_path, const char* unused,
                                const char* sign_group, const char* audio_group);

// Set (or, with null, forget) the launcher.
void banner_register_launcher(BannerLaunchFn launcher);

// Launches the system message of the name from "SYSTEM.DEFAULT" (a null
// directory) with no device, PIN or override; the launcher's answer, or 0
// when no launcher is registered.
long banner_launch_system_message(const char* name);
