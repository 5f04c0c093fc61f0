// Announcements: the sound files the server sends a node on the protocol
// link ("<TGANNOUNCE " header, then numbered chunks), the multicast listener
// that joins the announcement group, the engine's sound-file player and the
// look-out for an external Linux audio player.
#pragma once

// Receives one announced file. With a UDP socket (0 or above) it drains
// datagrams instead (the multicast listener). With a negative socket and a
// link mode of 0 or above it reads the protocol link: the file goes into the
// home directory under the announced FILENAME, whose path is copied into
// name_output when one is given (a path that does not fit name_size is
// refused, as a path too long is: the file is read to its end and not kept,
// never named by a cut path); TYPE "PLAY" plays a file already there. 0
// received or played; -1 on a time-out, a read failure, a refused name or a
// transfer outside the format (a header or chunk longer than its buffer; the
// link is then marked failed).
int RecvFileFromPort(int udp_socket, int link_mode, char* name_output, int name_size);

// Plays a file asynchronously: 1 playing, -1 failed (logged).
int BannerPlaySoundFile(const char* path, int unused);

// The multicast settings (address 20, port 10, TTL 10 characters); 1 when
// multicast is enabled, else 0. With `defaults` missing keys take their
// default values. The options "-MulticastDebug" (print the settings once) and
// "-MulticastEnable" (enabled when MULTICAST_ENABLE is absent) steer it.
int MulticastGetSettings(char* address, char* port, char* ttl, int defaults);
// Starts the listener thread once per process when the settings enable it. 0.
int MulticastListenerStart();
// Opens the listener's UDP socket (type 1 only): the socket, or -12 (reuse
// address), -13 (bind), -14 (group membership), -1 for another type.
int MulticastOpenSocket(int type);

// Empty hooks of the multicast options.
int MulticastSendPortHook();
int MulticastListenPortHook();
int MulticastSendHook(const char* text);
int MulticastSyncVideoSendHook();
int MulticastSyncVideoReceiveHook();

// 1 when an external "aplay" process runs (its test tone aside), else 0.
int AplayIsActive();
// Ends every external "aplay" process. 0.
int AplayStopAll();
