// Spoken announcements: the wording that makes a text-to-speech engine say
// a text well (spoken titles, a time's leading zero dropped, words from a
// pronunciation table and from the vendor word list "vocera_library.txt",
// sections between bars removed) and the three announcement files kept per
// user ("you have a message", "you have a voice message", "sent by"), made
// again when a user's name changes.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). They work on the table modules' process-wide record
// buffers, which hold no lock; the pronunciation table and the speech entry are
// plain globals without a lock.
#pragma once

// The spoken form of the input into output (size bytes): see
// voice_announce.cpp. 1 when the pronunciation table replaced a word, else
// 0; 0 at once, output untouched, when the input holds no text within
// text_size. A back quote of the input becomes an apostrophe in the input.
int voice_fix_pronunciation(char* output, int output_size, char* input, int text_size, int ignored,
                            int read_flag);
// 1 and the spoken form (with its trailing blank) when the text starts with
// a title that has one; consumed receives the title's length. Else 0.
int VoiceSpokenTitle(const char* text, char* output, int* consumed);
// 1 when a pronunciation entry matches the word at the text.
int VoiceLookupPronunciation(const char* text, char* output, int output_size, int* consumed);
// Empties the pronunciation table. 0.
int VoicePronunciationReset();
// Puts a word and its spoken replacement (each at most 49 characters) at the
// end of the pronunciation table; -1 when the table is full or the word empty.
int voice_pronunciation_add(const char* word, const char* replacement);
// Copies the text to the output and applies the vendor word list to it;
// negative when the list file does not exist.
int VoiceApplyVoceraLibrary(const char* text, char* output, int output_size);
// Removes every section between two "|" (bars included); an unpaired "|"
// cuts the text.
void voice_strip_bar_sections(char* text, int size);
// Prepares one announcement file of a user (kind 0 message, 7 or 21 voice
// message, 24 sent by): its text into text_output, its path into
// file_output when the file exists or was made. 0.
int VoiceMakeAnnouncement(int force, int kind, const char* pin, const char* date,
                          const char* gender, const char* name, char* text_output, int text_size,
                          char* file_output, int file_size);
// Makes the announcements again of every user whose last or first name is
// the name between the first two "^" of the text; the last find result.
int VoiceCheckUpdateStaffNames(const char* change);

// The text-to-speech call the announcements use (SystemTextToSpeech unless
// replaced; null puts it back).
using voice_text_to_speech_fn = int (*)(int mode, const char* text, const char* wave_file,
                                        const char* channel, int gender, const char* language,
                                        int rate, int flags, int audio_option);
void voice_set_text_to_speech(voice_text_to_speech_fn fn);
