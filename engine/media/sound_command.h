// The sound command "WS": receive the announced file, then queue it by
// priority.
//
// Threads: the banner thread only (the node's work in tgsign). It fills the
// sound queue, which holds no lock.
#pragma once

// 0 handled; 1 the announced file did not arrive (the node loop's call ends
// with 1).
int banner_sound_command();
