// The server's message processor: once per pass of the command loop it walks
// the engine's timer kinds, hands every due event record of a kind to the
// event step and sets the kind's next due time. Intercom calls go to the step
// by priority; PBX calls under dial tokens by the token now offered.
#pragma once

// 0, always.
int banner_process();

// The dial-token counter: the message number (1 to 49) offered to PBX calls.
struct DialTokenState {
    int counter = 1;
    long next_counter_time = 0;  // when the loop's housekeeping advances it
    long slots[1000] = {};       // message-number slots, reset daily by the housekeeping
};
DialTokenState& dial_token_state();

// The event step the walk calls with the event record current (default:
// banner_process_hook). Tests put a recording step here; null restores it.
using banner_event_step = int (*)(int entry, int* result);
void banner_process_set_step(banner_event_step step);
// Finds made by the last call (at most 100).
int banner_process_last_finds();
void banner_process_reset();
