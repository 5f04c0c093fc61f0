// The device information screen: a sign shows who it is (node, kind, device
// id, address, port and network address) or the names of the visual groups
// it belongs to, written into every sign buffer like a formatted message.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The background switch is a
// process-wide plain global without a lock.
#pragma once

struct _hardware;

// Fills the sign buffers with the identity screen (identity non-zero) or the
// visual-group screen (0) of the device; the buffers are ended. 0.
int BannerDeviceInfoScreen(_hardware* device, int identity);
// Appends the current list record's group name (trimmed; a comma first when
// not the first) to every buffer. 1.
int BannerDeviceInfoAppendGroup(int not_first, int font);
// Shows the device's identity (on non-zero) or its visual groups on the sign:
// the screen is put into the sign buffers, which the display step then
// delivers like a message. 0.
int BannerShowDeviceInfo(_hardware* device, int on);
