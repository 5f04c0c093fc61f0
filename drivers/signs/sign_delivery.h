// What the writers of the sign families that the node drives over its own
// ports (Alpha and BetaBrite, Phoenix, the virtual sign) share: whether a
// device is this node's, a text handed to another node's device through that
// node's work queue with the delivery notices. Their writes on a port go
// through the drivers' one writer (signdriver::port_write,
// sign_driver_support.h).
#pragma once

struct _hardware;

namespace signdelivery {

// The longest text a writer takes (a longer one is logged and dropped).
inline constexpr int kTextMax = 6000;

// The device belongs to this node.
bool own_device(const _hardware* device);
// The notices of a delivery to another node's device (the delivery itself
// goes through that node's work queue): reached, the node has it; else
// the notice that it was not available.
void notice_other_node(_hardware* device, const char* text, int flags, bool reached);
// Another node's sign: the node that owns it writes the text, reached
// through its work queue while its client is active; the notices follow.
// A message the node never got (its client away, the queue refused it) is
// owed to its slot, sent at the node's next sync; never to a decommissioned
// sign.
void forward_to_owner(_hardware* device, const char* text, int slot, int flags);

}  // namespace signdelivery
