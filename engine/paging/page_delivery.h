// One page to a mobile app, a browser sign or a paging transmitter: the push
// files that the apps read, the work-queue request of the SNPP daemon and the
// "VP" for a transmitter's node and for its sister transmitters on other
// nodes, the SNPP daemon's wake-up, and the device file of a mobile app.
//
// The push and device files are named after the device's e-page address,
// which comes from a record: it may only ever be one plain file name. A push
// file holds its text in UTF-8 (the records' Windows-1252 converted).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. It works on the table modules'
// buffers without a lock.
#pragma once

struct _hardware;

// The nine page values of the paging road, copied into the request as they
// are: p1 undo flag, p2 expect-return flag, p3 pager kind, p4 rate, p5
// priority, p6 function, p7 zone, p8 message type, p9 hardware record.
struct BannerPageValues {
    long p[10] = {};  // p[1] to p[9]; p[0] unused
};

// Delivers one page (push with `push` set, else to the transmitter
// `device`). 0, or -1 for a device that is not a paging transmitter.
int BannerSendPageToDevice(_hardware* device, const char* pin, const char* text_device_id,
                           const char* text, int push, const BannerPageValues& values,
                           int delete_flag);

// Writes "0" into the device file of the current hardware record when it is
// a mobile app ("MOBILE APP" or "MMPCMOBILE") with a plain e-page name.
void BannerBrowserSignDeviceFile();

// A message for a mobile device (the current hardware record, its e-page
// address): sent as a push page, whose file gives the app the message and
// the link to it (its record and time, its launcher) and whose request wakes
// the SNPP daemon. 0.
int BannerPageHyperlink(_hardware* device, const char* text, const char* epage, const char* pin,
                        int push, int kind);

// Queues the page as "VP" for every transmitter on another node that shares
// the device's attached-device address and whose client runs. The text limit
// travels in the record's dwc_expect_return, where banner_send_page reads it.
void banner_send_sister_page(_hardware* device, const char* text, const char* pin,
                             const char* pager_id, long pager_kind, int limit, long extra1,
                             long rate, long extra2, int function, int zone, int message_type,
                             long hardware_record);

// Sends SIGINT to the SNPP daemon "tgsnpp.<number>" so that it reads its queue.
void WakeUpTGSNPP(int process_number);

// Whether an "SN" request for the SNPP daemon "tgsnpp.<number>" (any of them
// for a negative number) is to be queued: where this program can look for
// the daemon (the server's programs) only while one runs, since nothing else
// ever takes such a request off the queue; where it cannot (the desktop
// client), always. A request not queued is logged, once until a daemon is
// found again; the push file still carries the page.
bool BannerSnppRequestTaken(int process_number);
