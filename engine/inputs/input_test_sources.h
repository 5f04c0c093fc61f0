// Test sources of the device input reader: an EchoStream receiver's bytes
// taken from a file or from a text instead of its port, so that an
// installation can replay what a receiver sent (the raw-data switches
// TGBANNER_EN4200_RAW_DATA_READ and TGBANNER_EN6040_RAW_DATA_READ), or a
// client command can feed a simulated EN6040 receiver hex text. The log
// switches (TGBANNER_EN4200_RAW_DATA_LOG, TGBANNER_EN6040_RAW_DATA_LOG) keep
// every byte an EchoStream receiver delivers in a raw file.
//
// Threads: the banner thread only (the node's work in tgsign). The replay
// sources and the EN6040 data are process-wide plain globals without a lock.
#pragma once

struct _hardware;

// The next byte delivered by a test source: a byte was given.
inline constexpr int kTestSourceByte = 1;
// The source has ended (it switched itself off): the reader's call gives 0.
inline constexpr int kTestSourceEnded = -2;

// Whether a test source feeds the kind now (its bytes count as data waiting).
bool input_test_source_active(int kind);
// One byte of the kind's test source: kTestSourceByte or kTestSourceEnded.
int input_test_source_byte(int kind, unsigned char* byte);
// Appends a byte an EchoStream receiver (321, 323) delivered to its raw file
// "/home/tollgar/log<company>/tgbanner.<device id>.raw" while a log switch is on.
void input_raw_log(const _hardware* device, int kind, unsigned char byte);
// The test data of the EN6040 input (a client command "Ec" with
// "EN6040DATA " fills it): hex digit pairs, line feeds, blanks and
// underscores passed over; the flag that it is there and the read position.
// While ready, a kind-323 receiver reads it instead of its port.
struct En6040Data {
    char text[6000];
    int ready;
    int position;
};
extern En6040Data en6040_data;
// Forgets the simulation and the replay positions (tests).
void input_test_sources_reset();
