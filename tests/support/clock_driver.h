// The fake clock of a test, moved by the waits of the code under test.
//
// While a ClockDriver lives, every wait with a deadline on the fake clock
// that finds nothing ready (a driver pacing its writes, a reply time-out, a
// pause of the engine) asks the driver, on the waiting thread, before it
// sleeps. The driver waits (bounded, on the fakes' own state) until the
// test's fakes have answered everything the code sent them and the code's
// own sockets in the wait have no bytes (and no connect) on their way; the
// wait then
// looks at its items once more and, still with nothing ready, moves the
// clock to its deadline, or by at most the driver's step. So a reply a fake
// sends always wins over a time-out, a silence costs no real time, and no
// thread moves the clock on a timer of its own.
//
// The step bounds a wait whose other end runs on real time: a node's poll
// held by a real server is answered within the server's hold, and the node's
// clock must not jump past its link time-out meanwhile. A wait is asked about
// once: one that the step leaves short of its deadline waits on real events
// alone, so a step must not be shorter than a wait that only ends by its
// time-out, unless such waits are let run whole (Pauses::whole: a wait on
// events alone, no descriptor of a line or a socket among its items, is the
// code's own pause, a driver pacing its writes or the pause before a
// reopen, and runs to its deadline; the step then bounds only the waits on
// descriptors).
//
// One driver at a time; the clock must already be fake.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace testsupport {

class ClockDriver {
  public:
    // answered: whether the fakes have answered what reached them (see
    // device_end_idle); none means there are no fakes to wait for.
    enum class Pauses { stepped, whole };
    explicit ClockDriver(std::function<bool()> answered = nullptr, int64_t step_ms = INT64_MAX,
                         Pauses pauses = Pauses::stepped);
    ~ClockDriver();
    ClockDriver(const ClockDriver&) = delete;
    ClockDriver& operator=(const ClockDriver&) = delete;

    // A further condition on the descriptors of the wait itself, asked with
    // the others (bounded alike): a peer that runs on real time (a server
    // whose poll hold is real time) has answered what the wait waits for.
    // Set before the code under test waits.
    using WaitCheck = std::function<bool(const int* handles, int count)>;
    void check_waits(WaitCheck check) { check_ = std::move(check); }

  private:
    static int64_t on_wait(void* self, const int* handles, int count);
    std::function<bool()> answered_;
    WaitCheck check_;
    int64_t step_ms_;
    Pauses pauses_;
};

// Whether the device end of a line (a pty's master, or a socket a fake
// serves) holds nothing unread and has nothing of its own in flight. A poll
// of a pty's master first pushes through what the port side wrote a moment
// ago, so a byte written before the call is never missed. A fake is idle
// when this holds and, checked after it, it is not busy with what it read.
bool device_end_idle(int fd);

// The bytes a socket has sent that the other end has not yet taken; 0 for
// anything else (a pty keeps none).
int unsent_bytes(int fd);
// Whether a TCP socket's connect waits for the other end's answer.
bool connecting(int fd);

}  // namespace testsupport
