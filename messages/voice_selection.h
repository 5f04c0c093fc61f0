// The text-to-speech voice of the server: gender, language, rate and base
// rate, changed while message texts are spoken and read by the speech
// calls, and the name of the voice for the current engine (the cloud
// service when its marker file exists, else piper when its program is
// present, else the Cepstral voices). One state per process, never reset.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock; the voice state and the engine probes are plain globals.
#pragma once

const char* VoiceSetGender(const char* gender);
const char* VoiceGetGender();
// A null language stores "english" with rate and base 100 (piper) or 145.
void VoiceSetLanguage(const char* language, int rate, int base_rate);
const char* VoiceGetLanguage();
// Stores the rate alone (the base rate stays); returns it.
int VoiceSetRate(int rate);
int VoiceGetRate();
// rate / base rate; 1.0 when the base rate is 0 or below.
double VoiceRateFactor();
const char* VoiceDefaultName();

// The engine probes (null: the system's marker and program tests), so that
// tests can choose an engine; and the state as at start (tests).
struct voice_engine_probes {
    int (*piper_present)();
    int (*use_cloud)();
};
void VoiceSetEngineProbes(const voice_engine_probes* probes);
int VoicePiperPresent();
void VoiceSelectionReset();
// Registers the voice calls with the table services.
void voice_selection_register_services();
