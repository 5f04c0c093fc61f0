// Devices the node watches rather than drives: a camera must answer on its
// network port. The check runs in steps (start the connect, later see it
// completed or timed out) so that the node loop never waits on a camera;
// only a change of a camera's state is reported to the server ("mC").
//
// Threads: the banner thread only (the node's work in tgsign). The camera
// checks keep their steps in the device list, without a lock.
#pragma once

struct _hardware;

// One step of the camera's check.
void BannerMonitorCamera(_hardware* device);
// Updates the camera state (1 reachable, -1 unreachable) and queues "mC"
// on a change; report 0 does nothing.
void BannerCameraStateChange(int report, int state, _hardware* device);
// Queues "mC" with the state (1 connected, 2 disconnected) for the device's
// record number, to this node's banner process. 0 queued, 1 failed.
int banner_queue_monitor_state(const _hardware* device, int state);
