// Media records of messages and multicast audio: the voice-table record that
// names a message's media file, the replacement of a media text in waiting
// messages, and the start and stop of the multicast stream that plays an
// audio group to Cisco IP phones through "tgcisco_multicast.sh".
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the media path they answer in is a plain global.
#pragma once

// The record number of the message's media record (owner kind 51, record
// kind 5; the id narrows the search when it has text), its path then in
// banner_media_path(); 0 and an empty path when there is none.
long BannerFindMediaRecord(long message_record, const char* id);
// The file path of the media record found last ("" after a miss).
const char* banner_media_path();
// Rewrites with the new text the media file of every waiting text-media
// message whose file holds exactly the old text. Only files of the record
// folders are touched.
void BannerUpdateMediaText(const char* old_text, const char* new_text);
// Starts the multicast stream of the current message for the current list
// record (a multicast audio group) when one of its members is a Cisco IP
// phone: the script's process id, 0 when nothing was started.
int BannerStartMulticastAudio();
// Stops the multicast stream of the message record when it has a multicast
// list file: the script's process id, 0 when nothing was started.
int BannerStopMulticastAudio(long message_record);

// Registers the media look-up with the table services.
void media_records_register_services();
