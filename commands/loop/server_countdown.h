// The countdown variables of sent messages: once a minute every stream value
// flagged for countdown goes down by one, and the signs and pushed inboxes
// that show the message are marked to be shown again.
#pragma once

// Walks the countdown-flagged stream records of this system; each value above
// 0 is decreased by one and written back whole.
void BannerCountdownVariables();
