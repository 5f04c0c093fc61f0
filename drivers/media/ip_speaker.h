// The AND IP speaker sign (a message sign with three flasher lights) and the
// AND contact modules, driven by plain HTTP GET requests (device_http.h).
//
// A slot-text delivery only keeps the page with its colours and flasher mask;
// the next run-sequence delivery sends every page of the sequence in one
// request, then the flashers in a second. Contact modules take their two
// outputs in one request and are polled for their inputs in another.
#pragma once

#include <span>
#include <string>

#include "drivers/signs/sign_writers.h"
#include "engine/state/device_drivers.h"

struct _hardware;

// Delivers a display record's message to a speaker sign, with what the
// record runs (its sequence of slots, and the sound whose code lights the
// flashers); 0, and for the connection check (0x1000) 1 when the device
// answered.
int send_to_ipspeaker_device(_hardware* device, const char* text, int slot, int flags,
                             const SignRun& run);
// Sets output 1 to bit 0 and output 2 to bit 1 of `state`: 1 sent, -1 failed.
int BannerSetupANDGPIO(_hardware* device, int state);
// Polls a contact module's inputs (the reply is not read): 1 polled, -1 failed.
int BannerMonitorAND(_hardware* device);
// Translates sign markup into the speaker's text (at most size - 20
// characters): 1, or 0 when the text holds ESC c. `pause_first` is set when
// an ESC t opens the output.
int IPSpeakerConvertText(_hardware* device, const char* text, std::string& output, int size,
                         bool* pause_first = nullptr);
// The request parameter name of a colour letter ("red" for unknown letters).
const char* IPSpeakerColorName(char letter);
// The speed parameter of a page ("" without ESC s).
std::string IPSpeakerSpeedParameter(const char* text, bool autosplit);
// True when the device's address field holds text.
bool HardwareDeviceHasIP(const _hardware* device);
// Forgets every stored slot (tests).
void ip_speaker_reset();

// The node's display of a "VB" record: an AND IP speaker sign takes the record's text through its
// writer.
void ip_speaker_record(_hardware* device, const SignRecordText& record);

// The node's own work on the speaker sign (see SignFamily): the sign
// check's status question and the read of its answer (the connection is
// closed after), and the connection tried again.
int ip_speaker_check_ask(_hardware* device);
int ip_speaker_check_answer(_hardware* device, int log, int single);
int ip_speaker_reconnect(_hardware* device);
// The speaker sign's run-sequence text: the text signs' own, its extra
// file's page being "J".
std::string ip_speaker_sequence_text(const _hardware* device, std::span<const int> slots,
                                     bool with_extra, std::string* labels);

// The row of the AND IP speaker signs: a text sign with its own records,
// run-sequence text, check and reconnect.
extern const SignFamily ip_speaker_family;
