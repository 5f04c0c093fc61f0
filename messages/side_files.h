// Small state files the server keeps beside its tables in the record folder
// and "/etc/tollgar/": the mobile and campus-map (Orbiton) client flags and
// menu paths, corner points of campus-map images, Sonitor location files and
// held alarms, the PIN logged in at the campus-map console, the company of
// an SNPP-input message, and the "CI" request that imports a map link.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock.
#pragma once

// Mode 0 writes the flag file ("1") and gives 0; mode 1 gives its size (-1
// when absent) and removes it when it holds something; other modes 0.
int BannerNewMobileLocationFlag(int mode);
// The menu state paths of the mobile and campus-map clients.
void BannerMobileMenuActivePath(char* buffer, int size, long first, long second);
void BannerOrbitonMenuActivePath(char* buffer, int size, long first, long second);
// Mode 1 reads the four corner texts of the image record (all emptied for a
// record of 0 or below); mode 0 writes them for a record above 0.
void BannerOrbitonCornerPoints(int mode, long image_record, char* top_left, int top_left_size,
                               char* top_right, int top_right_size, char* bottom_left,
                               int bottom_left_size, char* bottom_right, int bottom_right_size);
// The location file of a location text: mode 0 adds "value:key" unless the
// key has a line (0); 1 reads it into the buffer (count read); 3 removes the
// key's lines (0); 6 counts the lines; others 0. An unsafe location text
// (a "/" or "..") names no file: -1.
int BannerSonitorLocationFile(int mode, const char* value, const char* location, const char* key,
                              char* buffer, int size);
// Mode 0 keeps the e-page text of a transmitter held for an alarm; mode 1
// reads it back, removes the file and gives the transmitter's record number
// (0 when none); other modes 0. An unsafe name: -1.
int BannerSonitorHoldAlarm(int mode, const char* text, const char* name);
// Mode 2 writes the PIN text of the buffer (0); other modes read the file
// into the buffer (count read).
int BannerOrbitonLoggedInPin(char* buffer, int size, int mode);
// The company of the current SNPP-input message: modes 0 to 2 write it, 3
// removes it. 0 without a company, 1 for a message of another directory.
int BannerSnppMessageCompany(int mode);
// Queues the "CI" import of a map link for the current message (modes 0 and
// 2; 2 also needs the message to have no media record): 1 when queued.
int BannerQueueMapImport(int mode);
