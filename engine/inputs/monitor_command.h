// The monitor connection command "mC": the server watches the connections
// of the devices a node serves. A request names one device by its hardware
// record number; the node checks it the way its kind allows and reports a
// change of its connection state back with an "mC" of its own. Record
// number 0 ends a monitoring cycle, answered to the requester.
//
// Threads: the banner thread only (the node's work in tgsign). It works on the
// device list and the hardware table's buffer without a lock.
#pragma once

struct _hardware;

// The outcome of a check: whether it is reported, and the result (-1
// failed, 1 answering).
struct MonitorOutcome {
    bool report = false;
    int result = -1;
};

// Carries out the "mC" record in the work-queue buffer: 1 handled, or the
// node loop's end (-1) when a pending contact device could not be opened.
int banner_monitor_connection_command();
// Reports a checked device: a failure raises its alert and, once, queues
// "mC" 2; an answer after a failure (or the first) clears the alert and
// queues "mC" 1.
void BannerMonitorReport(bool report, int result, _hardware* device);
// The check of one device by its kind; `end_pass` is set when the node
// loop's call must end.
MonitorOutcome banner_monitor_check(_hardware* device, bool* end_pass);
// A CAP address's page over http or https (10 s): true when it holds "<html".
bool cap_page_answers(const char* address);
