// Executors of the server command loop for voice events and the paging
// gateways' delivery reports: a recording a message waited for is done ("RV",
// "VD"), and a gateway reports that it can or cannot deliver ("vs", "ss",
// "Ts"), which raises or clears that gateway's system alert.
#pragma once

// "RV": the voice recording of a message is done; the message is launched.
void execute_record_voice_done();
// "VD": as "RV" when audio was recorded (dwc_flag non-zero); without audio the
// command and the message record are deleted.
void execute_launch_record_voice_done();
// "vs", "ss": an SNPP, WCTP, mobile-app or Vocera gateway's status.
void execute_snpp_wctp_page_status();
// "Ts": the Twitter gateway's status (negative dwc_flag: failure).
void execute_twitter_page_status();

// "Tw": a node's temperature warning launches "SYSTEM ALERT TEMPERATURE".
void execute_temperature_warning();

// Tests: the alert holders are made again on the next report.
void voice_executors_reset();
