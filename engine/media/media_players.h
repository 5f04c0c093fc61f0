// Recording, media players and device files of a message on the server: the
// request to end a message's recording, the stop of its camera and media
// players by their process-id files, the audio-only marks of its IP speakers
// and the hand-over of a reply file to the remote appliances. The engine's
// stop of a message calls these; so do the command engine's executors.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. They work on the event and voice
// table buffers without a lock.
#pragma once

struct _hardware;

// Asks the control units that show the message (or the server's own node)
// to end its recording, once: a second request is logged and sends nothing.
void BannerStopRecording(long message_record);
// Deletes the five media process files of the current message; unless
// `keep_running`, a message with a camera or second video option first has
// its camera stopped and its camera-cancel event made due now.
void banner_stop_media_players(int keep_running);
// The audio-only file of the message record: mode 0 adds the device, 3
// deletes the file, 1 answers whether the device is listed; other modes 0.
int IPSpeakerAudioOnly(const _hardware* device, int mode, long record);
// Hands the file to every remote appliance (kind 290) that has a hardware
// record; returns 0.
int BannerRemoteApplianceSend(const char* path);
