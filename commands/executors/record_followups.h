// Executors of the server command loop that follow changes of the date
// table ("ND", "DD", "UD": a schedule date was added, deleted or changed)
// and of a device's owner ("hD"). A date change stops the message where a
// device holds it and rebuilds its event records from the date records; a
// change made by the scheduler process "SO" only reloads the schedules.
#pragma once

// from_scheduler: 1 when the command came from process "SO".
void execute_date_new(int from_scheduler);
void execute_date_delete(int from_scheduler);
void execute_date_update(int from_scheduler);
void execute_hardware_device_owner();

// The same as handlers of the dispatch table.
namespace record_followup_rows {
int date_new(int from_scheduler);
int date_delete(int from_scheduler);
int date_update(int from_scheduler);
int device_owner(int);
}  // namespace record_followup_rows
