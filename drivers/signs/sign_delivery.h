// What the writers of the sign families that the node drives over its own
// ports (Alpha and BetaBrite, Phoenix, the virtual sign) share: whether a
// device is this node's, a text handed to another node's device through that
// node's work queue with the delivery notices, and one write on a port that
// waits for the line's pacing and closes the port when it fails.
#pragma once

struct _hardware;

namespace signdelivery {

// The longest text a writer takes (a longer one is logged and dropped).
inline constexpr int kTextMax = 6000;

// The device belongs to this node.
bool own_device(const _hardware* device);
// The notices of a delivery to another node's device (the delivery itself
// goes through that node's work queue).
void notice_other_node(_hardware* device, const char* text, int flags);
// Another node's sign: the node that owns it writes the text, reached
// through its work queue while its client is active; the notices follow.
void forward_to_owner(_hardware* device, const char* text, int slot, int flags);
// One write to the device's port, once the device has taken what was written
// before (device_wait: the time the last write set with device_set_wait);
// false (logged with `what`, the port closed with a report) on failure.
bool port_write(_hardware* device, const char* data, int length, const char* what);

}  // namespace signdelivery
