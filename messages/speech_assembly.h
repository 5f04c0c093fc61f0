// Text-to-speech assembly: the spoken part of a message text becomes one
// wave file. The text is cut into pieces at language switches ("#spanish"),
// piper voice tags and audio variables with a recorded sound; each spoken
// piece is converted by the speech step into its own wave file, each
// recording by the audio conversion, and the sound tool SoX joins the
// pieces in order into the output file. At most ten pieces; the language,
// voice and rate chosen inside a text stay for the next (voice_selection.h).
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock; the speech steps, the tag counter and texts are plain globals
// too.
#pragma once

// 0, or 1 when a speech conversion or the join failed. The text is changed
// in place (the display part before a '^' blanked, dashes turned into
// blanks when the marker file asks for it).
int BannerCombineTextAndWave(char* text, int size, const char* output_wave);
// "%d_%ld" of the process id and a counter that grows by one per call, in a
// buffer the next call overwrites.
const char* BannerUniqueFileTag();

// The speech and audio-conversion steps (null: the system's own), so tests
// can have pieces made; and the once-per-process dash decision forgotten.
struct speech_steps {
    int (*text_to_speech)(int mode, const char* text, const char* wave_file, const char* channel,
                          int gender, const char* language, int rate, int flags, int audio_option);
    int (*convert_audio)(const char* source, const char* target, int audio_option);
};
void SpeechSetSteps(const speech_steps* steps);
// The registered steps (the system's own when none is registered), for other
// speech code that makes its files the same way.
int SpeechTextToSpeech(int mode, const char* text, const char* wave_file, const char* channel,
                       int gender, const char* language, int rate, int flags, int audio_option);
int SpeechConvertAudio(const char* source, const char* target, int audio_option);
void SpeechAssemblyReset();
