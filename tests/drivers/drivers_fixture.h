// Fixture of the driver-library tests: the device fixture of the engine tests
// (local tables, COM1 on a pty, ROOM101) with this library's routines
// registered, and helpers for the current hardware record and the files
// under the temporary root.
#pragma once

#include <sys/types.h>

#include <string>

#include "database/tables/devices/hard.h"
#include "tests/engine/device_fixture.h"

namespace driverstest {

class DriversTest : public devicetest::DeviceTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Makes a record of the kind the current hardware record (not stored).
    _hard& current(const char* kind, const char* id);
    // Adds the record to the hardware table; its record number.
    int store(const _hard& rec);
    // A file below the root: its content, or "<none>" when it does not exist.
    std::string file(const std::string& path) const;
    // Mode bits of a file below the root (-1 when absent).
    int mode(const std::string& path) const;
};

// Gives each registered sign family that shows a lost-server notice a text
// of its own: the prefix and the family's number (BetaBrite 0, Alpha 1, HX
// and Prolite 2, RCD 3, Phoenix 4, Phoenix 5010 5, Color Cell 6, ticker
// displays 7, Sunrise 9), so that what a sign shows names its family.
void set_numbered_lost_texts(const std::string& prefix);

// A process of this user that runs under `name` as the drivers see a
// player (its first argument; a sleep of ten minutes), seen running once
// this returns; -1 when it did not start. end_player kills and reaps it.
pid_t start_named_player(const char* name);
void end_player(pid_t pid);

}  // namespace driverstest
