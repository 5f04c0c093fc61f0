// Control of the display attached to a media-player node: one sender per
// display maker that writes one command and reads its reply under the
// display port lock, a probe per maker that asks a harmless question, a test
// per maker that decides from the display's model name whether its commands
// apply, and the debug switches that make a sender print its traffic.
//
// Commands go over TCP to the IR blaster (its address set here, else the
// USE_IRBLAST_IP and USE_IRBLAST_PORT keys) or over a temporary serial port
// of the maker's display-control kind. The pure framing helpers are public so
// that the byte layout of each maker can be checked on its own.
#pragma once

#include <string>
#include <vector>

// Senders: 1 or more when the expected reply came, 0 when the wait ended
// without it, -1 when the port could not be opened or written.
int EpsonSendCommand(const char* command, char* reply, int size);
int LGSendCommand(const char* command, char* reply, int size);
int NECSendCommand(char* command, char* reply, int size);
int PelcoSendCommand(const char* command, char* reply, int size);
int SharpSendCommand(const char* command, char* reply, int size);
int Smartboard6000SendCommand(const char* command, char* reply, int size);
int SunBrightSendCommand(const char* command, char* reply, int size);
int ViewsonicSendCommand(const char* command, char* reply, int size);
int ClearTouchSendCommand(const unsigned char* bytes, int count, char* reply, int size);
int ClevertouchSendCommand(const unsigned char* bytes, int count, char* reply, int size);
int ClevertouchImpactSendCommand(const unsigned char* bytes, int count, char* reply, int size);
int NewlineInteractiveSendCommand(const unsigned char* bytes, int count, char* reply, int size);
int SonySendCommand(const unsigned char* bytes, char* reply, int size);
int SamsungSendCommand(const char* name, const unsigned char* bytes, int count, char* reply,
                       int size);
// Promethean panels: six command bytes for command sets 1-3, a text for set 0.
int PrometheanSendCommand(const char* command, char* reply, int size);
// Reads the baud and command-set switches once per process.
void PrometheanLoadSettings();
// CEC displays through the cec-client program (its path the configuration
// key TGBANNER_CEC_CLIENT_PROGRAM): 1 with its output in the reply, -1 with
// "ERR" when it could not be run or gave no answer in time. No port lock.
int CECSendCommand(const char* command, char* reply, int size);
// AVer displays (variant from AVerDetectLCD): 0 for variant 1 (no reply
// read), the count of reply bytes for variant 2, -1 on a failure.
int AVer(const unsigned char* bytes, int count, char* reply, int size);

// Probes: 1 when a display of the maker answered.
int NECProbeDisplay();
int SunBrightProbeDisplay();
int PlanarProbeDisplay();
int SharpProbeDisplay();
int LGProbeDisplay();
int SonyProbeDisplay();
int SamsungProbeDisplay();
int CECProbeDisplay();
int ClearTouchProbeDisplay();
int NewlineInteractiveProbeDisplay();
int ClevertouchProbeDisplay();
int ViewsonicProbeDisplay();
int ClevertouchImpactProbeDisplay();
int Smartboard6000ProbeDisplay();
int EpsonProbeDisplay();
int PelcoProbeDisplay();
int PrometheanProbeDisplay();
int AVerProbeDisplay();

// Model tests: 1 when the model name names the maker.
int AVerDetectLCD(const char* model);
int CECDetectLCD(const char* model);
int ClearTouchDetectLCD(const char* model);
int ClevertouchDetectLCD(const char* model);
int ClevertouchImpactDetectLCD(const char* model);
int EpsonDetectLCD(const char* model);
int GenericDetectLCD(const char* model);
int LGDetectLCD(const char* model);
int NECDetectLCD(const char* model);
int NewlineInteractiveDetectLCD(const char* model);
int PelcoDetectLCD(const char* model);
int PlanarDetectLCD(const char* model);
int PrometheanDetectLCD(const char* model);
int SamsungDetectLCD(const char* model);
int SharpDetectLCD(const char* model);
int Smartboard6000DetectLCD(const char* model);
int SonyDetectLCD(const char* model);
int SunBrightDetectLCD(const char* model);
int ViewsonicDetectLCD(const char* model);

// The display port lock "/tmp/<name>" below the path root: operation 2
// acquires, 3 releases. 0.
int tgirblast_block_port(const char* name, int operation);
void LCDSetIRBlasterAddress(const char* address, const char* port);
void SamsungSetMDC();

void NECSetDebug();
void SunBrightSetDebug();
void SharpSetDebug();
void LGSetDebug();
void SonySetDebug();
void SamsungSetDebug();
void CECSetDebug();
void ClearTouchSetDebug();
void NewlineInteractiveSetDebug();
void ClevertouchSetDebug();
void ViewsonicSetDebug();
void Smartboard6000SetDebug();
void EpsonSetDebug();
void PrometheanSetDebug();
void PelcoSetDebug();
void AVerSetDebug();
// Sets the Planar switch; no Planar sender reads it (Planar has none).
void PlanarSetDebug();

namespace display {

// The NEC frame completed in place: the length of STX..ETX as two upper-case
// hex digits at positions 5 and 6, and the exclusive-or of the bytes from
// position 1 through the first ETX after that ETX. False without STX/ETX.
bool nec_complete(char* command, int length);
// A Samsung frame: the command and its check byte (single display: the
// negated sum; MDC: the sum of all bytes but the 0xAA header).
std::vector<unsigned char> samsung_frame(const unsigned char* bytes, int count, bool single);
// The data byte of an MDC acknowledgement for the command byte, or -1 when
// the reply is no acknowledgement or lacks the byte the command needs.
int samsung_mdc_data(int command, const unsigned char* reply, int count);
// The LG reply reduced to its two data characters ("0" for "NG").
std::string lg_reply(const std::string& reply);
// The lines of a cec-client scan that hold "TV", each with the five lines
// after it (groups apart are separated by "--").
std::string cec_scan_filter(const std::string& output);
// AVer variant of the last AVerDetectLCD, Samsung single-display mode and id,
// the Promethean switches (-1 unread), the CEC batch-mode value (-1 unread).
int aver_variant();
int promethean_baud();
int promethean_command_set();
int cec_batch_mode();
bool samsung_single();
int samsung_id();
// Tests: every process-wide value back to its start.
void reset();

}  // namespace display
