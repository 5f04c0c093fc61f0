// Voice recording files of a message: the look-ups that find the local sound
// file of a message's own recording, an instance recording or an intercom,
// recorded or file voice record; the voice file extension chosen by
// configuration and the voice file names under the home directory's
// "record" folder; and the publishing of a PBX or voice-evacuation message
// as a sound file for the telephone system.
//
// The look-ups work only where the voice files are local: over the server
// link each gives -1 without a table request. Every look-up answers the
// size of the sound file (-1 when it is missing) with its local path in the
// buffer, or -1 when there is no recording.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the voice format code is a plain global.
#pragma once

int BannerFindMessageRecordingFile(long record_number, char* path, int size, const char* expected);
int BannerFindInstanceRecordingFile(long stream_number, char* path, int size, const char* expected);
int BannerFindIntercomRecordingFile(long voice_record, char* path, int size, const char* expected);
int BannerFindRecordedVoiceFile(long voice_record, char* path, int size, const char* expected);
int BannerFindFileVoiceFile(long voice_record, char* path, int size, const char* expected);

// ".wav", ".gsm" or ".vox" by VOICE_FILE_FORMAT (".gsm" by default); sets the
// format code that BannerVoiceFormatCode answers (2, 100 or 1).
const char* BannerVoiceFileExtension();
int BannerVoiceFormatCode();
// HOME "/record/" and the four parts (each from its first non-blank
// character) and the extension, bounded by the buffer: 1, or 0 without HOME.
int BannerVoiceFormatFileName(char* buffer, int size, const char* part1, const char* part2,
                              const char* part3, const char* part4);

// Publishes the current message when it lies in "SYSTEM.PBX" or "SYSTEM.VOICE
// EVAC CONTROL" on a server with the PBX: its recording as ".gsm", else
// speech of its text as ".wav". 1 when a file was published, 0 otherwise;
// the name buffer (when given) receives the base name with ".wav".
int BannerCheckSystemPBXMessage(char* name, int size);
// Every backquote of the text becomes an apostrophe, in place.
void BannerReplaceBackquotes(char* text);

// The PBX sound folder under the installation root ("/var/lib/asterisk/sounds/").
const char* BannerPbxSoundFolder();
