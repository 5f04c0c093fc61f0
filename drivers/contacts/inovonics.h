// Inovonics EchoStream receivers of wireless alarm buttons and sensors:
// their initialisation at port opening, the keep-alive, the packet decoder
// that turns a chunk of bytes into originator id, button and status bits,
// the four-second duplicate filter, the receivers' text information lines
// and the optional packet checksum.
//
// Receiver kinds: 321 EchoStream monitor, 323 EN6040, 324 EN6080 (a network
// stream on its own socket, logged in with HTTP basic authentication) and
// 325 FA403 (a serial receiver driven with text commands).
#pragma once

struct _hardware;

// Status bits of a decoded message.
inline constexpr int kInovonicsAlarm = 0x80, kInovonicsLowBattery = 0x40,
                     kInovonicsTamper = 0x20, kInovonicsSupervisory = 0x10;

// 1 ready, 0 failed; stores now as the device's last check-in.
int InovonicsInitialize(_hardware* device);
// 1 alive, -1 check-in overdue (close and reopen), 0 not applicable.
int InovonicsCheckAlive(_hardware* device);
// Decodes `bytes` (length of them): 1 when a message counted, with id (four
// bytes), button, status and class set; `index` walks an aggregated packet
// (call again while it is above 0 and the result is 1). device may be null.
int InovonicsEchostreamDecode(_hardware* device, int* index, const unsigned char* bytes,
                              unsigned char id[4], int* button, int* status, int length,
                              int* msg_class);
// 0 when mode 1 finds the keys stored within the last 4 seconds, else 1
// (mode 1 then stores them); mode 0 empties the table.
int InovonicsDuplicateCheck(long key1, long key2, long key3, int mode);
// Parses a receiver's "T" or "B" information line into seven outputs: 1, else 0.
int InovonicsDecodeInformation(const char* line, int* o1, int* o2, int* o3, int* o4, int* o5,
                               int* o6, int* o7, int length);
// 0 good or not checked (TGBANNER_USE_INOVONICS_CHECKSUM 0), -1 bad. The
// packet holds `available` bytes; one too short for its checksum is bad.
int InovonicsCheckSum(const unsigned char* packet, int available);
// Hex dump of a packet to the log when the dump marker file exists.
void InovonicsDumpAlarmText(const unsigned char* packet, int available);
// Waits up to `seconds` for the open ports of the active receivers and input
// devices (at most 64). A port that signals data but holds none is closed and
// opened again. True when at least one port was waited on.
bool InovonicsVectoredWait(int seconds);
// 1 when the marker file "/etc/tollgar/tgbanner_echostream_log_main_process"
// does not exist, else 0; decided at the first call (inovonics_reset asks again).
int InovonicsNoMainProcessLog();
// Tests: read the options and markers again; empty the duplicate table.
void inovonics_reset();
