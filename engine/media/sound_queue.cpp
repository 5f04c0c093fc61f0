// The node loop's sound queue (see sound_queue.h).
#include "engine/media/sound_queue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/media/announcements.h"
#include "engine/state/node_state.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/sound.h"

sound_queue_entry sound_queue[kSoundQueueSize];
int sound_interrupt_flag = 0;

namespace {

constexpr int kSoundSpacingMs = 4100;

bool entry_free(const sound_queue_entry& e) {
    return !string_has_text(e.file_name, int(sizeof e.file_name));
}

void fill(sound_queue_entry& e, const char* file_name, int priority, int plays, int record_number,
          int zone) {
    e = sound_queue_entry{};
    string_copy_max(e.file_name, file_name ? file_name : "", int(sizeof e.file_name));
    e.priority = priority;
    e.plays = plays;
    e.record_number = record_number;
    e.zone = zone;
}

// A regular file that can be read, as the player opens it (the name as it
// stands in the entry).
bool readable_file(const char* file_name) {
    struct stat st {};
    return ::stat(file_name, &st) == 0 && S_ISREG(st.st_mode) && ::access(file_name, R_OK) == 0;
}

// Entry 0 is done: the others move up and the last entry becomes free.
void advance() {
    std::memmove(&sound_queue[0], &sound_queue[1], sizeof sound_queue[0] * (kSoundQueueSize - 1));
    sound_queue[kSoundQueueSize - 1] = sound_queue_entry{};
}

}  // namespace

void BannerClearSoundQueue() {
    for (sound_queue_entry& e : sound_queue) e = sound_queue_entry{};
}

bool sound_queue_playing() {
    return sound_queue[0].plays > 0;
}

int sound_queue_add(const char* file_name, int priority, int plays, int record_number, int zone) {
    // A sound without a file would hold its entry as a free one that still
    // has plays: nothing could play it, and the entry would never be done.
    if (!file_name || !string_has_text(file_name, int(sizeof sound_queue[0].file_name))) {
        log_printf(3, 1, "", "sound_queue_add() no file name: sound not queued");
        return -1;
    }
    int used = -1;
    bool clear_rest = false;
    for (int i = 0; i < kSoundQueueSize; ++i) {
        sound_queue_entry& e = sound_queue[i];
        if (clear_rest) {
            e = sound_queue_entry{};
        } else if (entry_free(e)) {
            fill(e, file_name, priority, plays, record_number, zone);
            return i;
        } else if (e.priority < priority) {
            log_printf(3, 1, "", "High priority message interrupting current message");
            fill(e, file_name, priority, plays, record_number, zone);
            used = i;
            clear_rest = true;
            sound_interrupt_flag = 1;
            AplayStopAll();
        }
    }
    return used;
}

void sound_queue_play_step(int quick) {
    sound_queue_entry& e = sound_queue[0];
    if (e.plays <= 0) {
        // A used-up entry with others behind it (they were queued while it
        // played): the next one moves up.
        if (!entry_free(e) && !entry_free(sound_queue[1])) advance();
        return;
    }
    if (sound_interrupt_flag) {
        if (!platform::sound_play_queued_file(e.file_name, true)) {
            log_printf(3, 1, "", "Error playing sound %s", e.file_name);
            e.plays = 0;
        } else {
            --e.plays;
            log_printf(3, 1, "", "PlaySound() priority=%d %s", e.priority, e.file_name);
        }
    } else if (platform::sound_play_queued_file(e.file_name, false)) {
        --e.plays;
        log_printf(3, 1, "", "PlaySound() priority=%d %s", e.priority, e.file_name);
        if (quick == 0 && e.plays > 0) banner_pause_ms(kSoundSpacingMs);
    } else if (!readable_file(e.file_name)) {
        // The player refuses a file it cannot read as it refuses one while
        // another still plays; only the second passes by itself. Left here,
        // the missing file would hold every sound behind it for ever.
        log_printf(3, 1, "", "Error playing sound %s", e.file_name);
        e.plays = 0;
    }
    sound_interrupt_flag = 0;
    if (e.plays <= 0) advance();
}
