// The engine's time-driven work on the database node: the timer-kind table
// that the server's message processing walks, its reset, the writer of event
// records, the due-time look-up, two clock routines and the conversion of
// message and shut-off schedules (date records) into event records.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The timer-kind table (with its reset
// flags), the reload switch and the shut-off state are process-wide plain
// globals without a lock.
#pragma once

#include <cstdint>

struct _hardware;

// One kind of timed work: its name, kind, phase (1 start, 2 stop) and the due
// time (dtsec; 0: to be found again; above the engine clock: not yet due).
struct timer_kind {
    const char* name;
    std::uint8_t kind;
    std::uint8_t phase;
    std::int32_t due;
};
inline constexpr int TIMER_KIND_COUNT = 33;
// The 33 kinds in the order they are walked, and an end entry of kind 0.
extern timer_kind timer_kind_table[TIMER_KIND_COUNT + 1];
// Raised by a reset of the PBX call kinds (7 and 8); the node loop reads and
// lowers it.
extern int banner_timer_reload;

// Zeroes the due time of every entry of the kind (every entry for a negative
// kind); due times of 0 or below stay. Kinds 7 and 8 raise the reload flag.
void EventResetTimers(int kind);
// Writes the start and stop records of one timed action of the current
// message (or hardware record, by kind). The result of the last add.
int banner_event_add(int kind, const char* code, const char* type, const char* start,
                     const char* stop, int restart_check, long value, const char* key,
                     _hardware* device, long value2);
// Due time of the first event of the kind and phase, else the engine clock
// plus 300 seconds; the engine clock itself (due at once) when the event
// table could not be read.
long banner_process_next_due(int kind, int phase);
// A step of the message processing with nothing to do.
int banner_process_hook(int a, int b);
// Today at the current minute (seconds dropped) plus the seconds, as dtsec.
long GetCurrentDtsec(long seconds);

void banner_initialize_schedules(int restarting);
void banner_load_sched(int kind_index, int restarting);
void banner_schedule_decode_dateisam_to_eventisam(int shutoff, int restarting);
void sched_to_events(int shutoff, int restarting, const char* event_key);
// 1 (current) or 2 (ahead) with the bounding period's start and stop texts
// (12 bytes each); 0 when it is over. No bounding period: 1, " 1999999999".
int banner_check_date_window(const char* message_key, char* start_out, char* stop_out);

// The daily shut-off state cleared by a schedule rebuild.
struct BannerShutoffState {
    int active = 0;
    long end_time = 0;
};
BannerShutoffState& banner_shutoff_state();
// Every due time back to 0 and the reload flag down (tests).
void engine_timers_reset();

// The schedule fields a slot of a scheduled message keeps, read from the
// current event record (the one that started it): the date record of its
// schedule (event offset 96), the caller's value (124) and its code letter
// (132), and the engine's schedule flag, which no step of this system sets.
// All 0 when no event record is current.
struct BannerEventSchedule {
    std::int32_t record = 0;
    std::int32_t value = 0;
    std::uint8_t byte = 0;
    std::uint8_t flag = 0;
};
BannerEventSchedule banner_current_event_schedule();
