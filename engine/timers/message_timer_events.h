// The engine's timer events of a message and of a card access: event records
// of kinds 23 ("M") and 25 ("N") whose due time ends the timer, each followed
// by the reset of its kind so that the message processing finds it.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The card access seconds, read once,
// are a process-wide plain global without a lock.
#pragma once

// Mode 0: the current hardware record's device shows state 1 and the
// current message's timer is due after its duration (a day when it has
// none). Mode 3 with a hardware record number above 0: that record's device
// shows state 3. Other modes do nothing.
void banner_add_message_event(int mode, long hardware_record);
// The card-access timer, due after TGBANNER_CARD_ACCESS_DURATION seconds
// (read once, default 10); the result of the timer reset (0).
int banner_add_card_access_event();
// Forget the duration read once (tests).
void message_timer_events_reset();
