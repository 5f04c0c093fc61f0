// Temporary declarations of the banner thread control that the engine provides
// (engine/, its banner events, mutex and thread control). Until it lands, the
// definitions in pending_h8.cpp run a recording engine: a thread that records
// the argument vector it was started with and waits for its stop request.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"

#include "foundation/banner_events.h"

// Provided by the engine.
int CreateBannerThread(int count, char** entries);
int ResumeBannerThread();
// window: the caller's window (a desktop::MessageWindow*), unused here.
int RequestBannerThreadExit(platform::Handle stop_event, void* window);

// The device record's fields that the bridge reads (provided by the engine's
// device list): the sound option, and line `line` (0 to 30) of the line table
// of a virtual display device (512 bytes; null when the device has none).
struct _hardware;
int hardware_sound_option(const _hardware* device);
const char* hardware_slot_line(const _hardware* device, int line);

// Test aids: a device record with a sound option and a line table.
_hardware* pending_h8_device_new(int sound_option);
void pending_h8_device_set_line(_hardware* device, int line, const char* text);
void pending_h8_device_free(_hardware* device);

// Test aids of the recording engine.
struct PendingH8Engine {
    int created = 0;                               // successful CreateBannerThread calls
    int resumed = 0;                               // ResumeBannerThread calls that started it
    int exit_requests = 0;                         // RequestBannerThreadExit calls
    std::vector<std::vector<std::string>> starts;  // the argument vector of every start
};
PendingH8Engine pending_h8_engine();
void pending_h8_engine_reset();
bool pending_h8_engine_running();
// Makes the running engine thread ignore its stop request until released.
void pending_h8_engine_set_stubborn(bool stubborn);
// Runs a job on the engine thread (as the node loop would call a bridge
// function) and returns once the job has finished; false when no engine runs.
bool pending_h8_engine_run(std::function<void()> job, bool wait_for_end = true);
// Whether the last job has finished.
bool pending_h8_engine_job_done();
