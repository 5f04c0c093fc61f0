// Directory restriction and a few message look-ups of the server. A
// restriction file under "/etc/tollgar/" lists the launch formats of a
// message directory that users may see; the list is cut to the names whose
// message exists and whose restricting distribution list admits the acting
// user. Beside it: the name and directory of a record, the active launched
// copy of a definition, the camera-view display time and the replacement of
// a text in the schedule manager's launch formats.
#pragma once

// Mode 8 loads the allowed list of the current message's directory (the
// file's size; -1 or 0 when there is no list), copying the first entry into
// the buffer when one is given; mode 10 gives the next entry (1, or -1 at
// the end); other modes -1.
int BannerDirectoryRestrictMessages(int mode, char* buffer, int size);
// The message name or directory of the record, null when it cannot be read;
// the record current before is current again.
const char* getBannerMessageNameForRecord(long record_number);
const char* getBannerDirectoryNameForRecord(long record_number);
// The record number of the ACTIVE launched copy ('O', "ZX") of the current
// message, or 0.
long BannerFindActiveOldCopy();
// The display time of the camera-view message, 30 when there is none.
long BannerCameraViewDuration(const char* camera_count);
// Replaces the old text (offset 1460) of the schedule manager's launch
// formats by the new one.
void BannerReplaceScheduleText(const char* new_text, const char* old_text);
