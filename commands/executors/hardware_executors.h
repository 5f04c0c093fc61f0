// Executors of the server command loop for a changed record of the hardware
// table: "HN" (added), "HU" (changed) and "HD" (deleted). They keep the
// server's device list in step with the table, tell the node that owns the
// device with an "HS" notice (and the node a moved device left that it is
// gone from it), and run the follow-ups of the changed kinds
// (set-up scripts, file-monitor notice, removal scripts, group reloads and
// exports). Each removes its work-queue record first.
#pragma once

struct _hardware;

// The command numbers the "HS" notice carries as its flag.
inline constexpr int kHardwareNewCommand = 73;
inline constexpr int kHardwareUpdateCommand = 72;
inline constexpr int kHardwareDeleteCommand = 74;

void execute_hardware_new();
void execute_hardware_update();
void execute_hardware_delete();
// A display device rebuilt by "HU" takes the group messages that the other
// display devices show or hold for a group it belongs to.
void execute_hardware_update_groups(_hardware* device);

// 1 while "HU" runs.
int hardware_update_in_progress();

// True once after a sound meter was added or changed: the loop's
// housekeeping then checks the sound meters again a minute later.
bool hardware_sound_meter_changed();

// The rows of the dispatch table: the executor, then the connection monitor.
namespace hardware_executor_rows {
int hardware_new(int);
int hardware_update(int);
int hardware_delete(int);
}  // namespace hardware_executor_rows
