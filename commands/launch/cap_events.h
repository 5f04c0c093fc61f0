// Common Alerting Protocol events: a state change reported by an intercom, a
// web button, a serial input or a user status launches "SYSTEM CAP CHANGE
// STATE" for the reporting device, and an intercom event's text is written for
// the CAP output; an EA-CAP output device gets its output made by the
// installation script.
#pragma once

// The event of hardware record `record`, reported by work-queue command number
// `source` (93 "WB", 94 "RS", 151 "us", 203 "ce"; the current work-queue record
// holds the text of a "ce").
void BannerCommonAlertProtocolEvent(long record, int source);
// Makes the CAP output of the current hardware record (an EA-CAP device) by
// starting the installation script with its input name.
void EACAP_Generate();

// Tests: the switches are read again on the next event.
void cap_events_reset();
