// Message times: the times of an instance recorded as stream variables when
// it closes (switched on by TGBANNER_USE_TIMETIME), the current-time
// variables produced on demand, the conversion of a date-and-time text of a
// dtsec variable, and the reply status text of the current message.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock; the times switch is a plain global.
#pragma once

int StreamAddMessageTimes(const char* stream_tag, long stream);
// 1 and the value (output of at least 12 bytes) for a current-time name.
int VariableCurrentTimeValue(const char* name, char* output, int size);
// Converts in place (buffer of at least 12 bytes) when the definition in
// the list buffer is of a dtsec kind and the text holds a ':'.
int VariableConvertDtsecText(char* text);
int BannerReplyStatusText(char* status, char* date, char* time, char* day);

// TGBANNER_USE_TIMETIME is read once per process; tests forget it.
void MessageTimesReset();
