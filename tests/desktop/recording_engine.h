// A recording engine for the desktop tests: the real banner thread control
// (engine/node/banner_thread.h) runs, with a thread body of the tests' own in place
// of the banner main. The body records how it was started, obeys the stop,
// can be made stubborn and runs jobs on the engine thread as the node loop
// would call the bridge.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct RecordingEngine {
    int created = 0;                               // banner threads created
    int resumed = 0;                               // bodies that started running
    int exit_requests = 0;                         // stops the running body obeyed
    std::vector<std::vector<std::string>> starts;  // the argument vector of every start
};
// What the engine recorded (waits, bounded, for a created thread's body to start).
RecordingEngine recording_engine();
// Ends any banner thread, installs the recording body and forgets the record.
void recording_engine_reset();
// Whether the body runs (a thread without options ends before it).
bool recording_engine_running();
// Makes the running engine thread ignore its stop request until released.
void recording_engine_set_stubborn(bool stubborn);
// Runs a job on the engine thread (as the node loop would call a bridge
// function) and returns once the job has finished; false when no engine runs.
bool recording_engine_run(std::function<void()> job, bool wait_for_end = true);
// Whether the last job has finished.
bool recording_engine_job_done();
