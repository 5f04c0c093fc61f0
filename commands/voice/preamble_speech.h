// The spoken preamble of a public-address message and the speech markup of a
// text. The preamble is a WAVE file made once per preamble message (from its
// recording, or from its text by text-to-speech) and then sent to each
// speaker's node with "WS". The markup turns "#signature" into the sender's
// name and the language switch words ("#spanishslow" ...) into speech-engine
// tags with the rates of the system parameters.
#pragma once

struct _hardware;

// With a device: sends the preamble file in `path` to the device's node.
// Without: finds or makes the preamble file of the current message's
// preamble and puts its name into `path` (empty when there is none).
void BannerCheckAudioTranslatePreamble(char* path, int size, _hardware* device);
// "#signature" in the text, for a message launched by a user, becomes
// "Sent by, <first> <last>. " in front of the text.
void BannerAddSignatureToSpeech(char* text, int size);
// Rewrites the text (within size) with the speech-engine tags; the list
// table's record is made current again (that read's result is returned).
int BannerSpeechMarkup(char* text, int size);
// The voice gender of the launching user, or the system's default.
void BannerSetVoiceGender();

// Tests: the first-preamble flag is cleared.
void preamble_speech_reset();
