// Pacing of the writes to slow serial devices and the byte-wise port write.
#pragma once

struct _hardware;

// Marks the device busy for `count` bytes at its rate, plus `extra_ms`
// milliseconds (-1: none).
void device_set_wait(_hardware* device, int count, int extra_ms);
// Waits until the device is no longer busy (at most 20 s a call); with
// `test` set returns 1 instead of waiting while it is busy. Else 0.
int device_wait(_hardware* device, int test);
// Writes one byte; 0xFD and 0xFE are pauses of 140 and 400 ms (results -3
// and -2). Returns the byte.
int send_com(_hardware* device, int byte);

// Opens the device's port by its kind (callers pass 1 as the flag): the
// handle (0 or above) when open, -1 otherwise. The desktop's own virtual
// devices have nothing to open: their windows are shown instead.
int BannerOpenPort(_hardware* device, int flag);
