// Fixture of the device tests: the engine fixture plus local SQLite tables
// (system parameters, work queue, hardware, messages), a pty pair standing in
// for COM1, this node named ROOM101 as a client node, and recording drivers.
#pragma once

#include <string>
#include <vector>

#include "database/records/hardware_record.h"
#include "database/records/wtc_record.h"
#include "engine/hardware/hardware_list.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/pty_pair.h"

namespace devicetest {

// What the recording drivers saw and what they answer.
struct Drivers {
    std::vector<std::string> calls;  // "<entry> <text>" per call
    int data_reply = -1;             // send_data_to_hx and send_data_to_prolite
    int receiver_init = 1;           // InovonicsInitialize
    int iboot = -1;
    void (*on_banb)(_hardware* device, const char* text) = nullptr;
};
Drivers& drivers();
// Calls of one entry, texts only.
std::vector<std::string> calls_of(const std::string& entry);

// A blank-padded hardware record of a kind (code) on a node.
_hard record(const char* kind, const char* node, const char* id);
void put(char* field, int size, const char* text);
// The work-queue record buffer made a display command ("VB") for the device
// of the hardware record: the kind code of its family, its message type
// (kDeliver...), slot, text and run sequence.
void fill_display_record(long record_number, const char* kind, int flags, int slot,
                         const char* text, const char* sequence);

class DeviceTest : public enginetest::EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Rewrites the configuration: the table and port keys plus `extra`.
    void configure(const std::string& extra);
    // A media record of the message record (owner kind 51, record kind 5)
    // naming the file; its record number.
    static long add_media_record(long message_record, const char* id, const std::string& path);
    // Builds the device of the record at the end of the list.
    _hardware* add(const _hard& rec, int record_number);
    // A sign of the kind (its code) on ROOM101 whose client is active, at an address.
    _hardware* active_sign(const char* kind, int address, int record_number = 7);
    // The work-queue records of a command code, in table order.
    std::vector<_wtc> queued(const char* code);
    // The connection states reported to the server ("us"), in order:
    // "record:state " each (state 1 connected, 2 disconnected).
    std::string reported_states();
    testsupport::PtyPair pty;
};

}  // namespace devicetest
