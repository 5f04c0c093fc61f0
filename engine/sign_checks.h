// Sign verification, sign commands and look-ups over the device list.
#pragma once

struct _hardware;

// The pause between closing and reopening a port.
void banner_short_sleep();
