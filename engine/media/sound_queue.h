// The node loop's queue of alert sound files: filled by the sound command,
// played from its first entry by the node loop, emptied at the end of every
// hardware sync cycle and at every engine start.
//
// Threads: the banner thread only (the node's work in tgsign). The queue and
// the interrupt flag are process-wide plain globals without a lock.
#pragma once

#include <cstdint>

struct sound_queue_entry {
    std::int32_t zone;
    std::int32_t priority;
    std::int32_t plays;  // plays remaining
    std::int32_t record_number;
    char file_name[200];  // empty (only blanks, CR, LF): a free entry
};

inline constexpr int kSoundQueueSize = 26;
extern sound_queue_entry sound_queue[kSoundQueueSize];
// Set when a newly queued sound is to cut into whatever is playing; cleared
// after every play attempt.
extern int sound_interrupt_flag;

// Empties all entries.
void BannerClearSoundQueue();
// Whether entry 0 still has plays to make.
bool sound_queue_playing();
// Queues a sound by priority: it takes the first free entry, or cuts in
// before the first entry of lower priority (that entry is overwritten, every
// later one emptied, the interrupt flag set and the external audio player
// stopped). A sound that finds neither, or has no file name, is dropped.
// Returns the entry used, -1 when dropped.
int sound_queue_add(const char* file_name, int priority, int plays, int record_number, int zone);
// One play attempt of entry 0 (a pass of the node loop). With quick 0 a start
// that leaves plays to make is followed by the sound spacing pause. When the
// entry's plays are used up the entries behind it move up, so that the next
// sound plays on a later pass. A refused play is tried again on the next pass
// while the file can be read (another sound still plays); a file that cannot
// be read, and a failed interrupting play, end the entry with "Error playing
// sound".
void sound_queue_play_step(int quick);
