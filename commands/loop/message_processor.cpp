// The server's message processor (see message_processor.h).
//
// The event table's keys lead with the kind and phase, then the due time:
// the first record of a (kind, phase) is the next due one. The walk of a
// kind reads forward from there, passing over records of other types, so
// each type's search is one ordered walk.
//
// Each due event goes to the step once per call. The step of this system
// does nothing and leaves the event where it is, so a walk that went back to
// its find after every event would meet the same record again and again
// until its find limit; handing each record once keeps every kind's walk to
// the records that are due, and the limit of 100 finds still bounds a call.
#include "commands/loop/message_processor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/wtc.h"
#include "engine/state/engine_clock.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/sign_clear.h"
#include "engine/state/banner_config.h"
#include "engine/timers/engine_timers.h"
#include "foundation/log.h"

namespace {

DialTokenState g_dial;
int default_step(int entry, int* result) {
    *result = banner_process_hook(entry, 0);
    return *result;
}
banner_event_step g_step = default_step;
int g_finds = 0;
constexpr int kFindLimit = 100;

struct Search {
    int kind = 0;
    int phase = 0;
    char type = 'B';
    bool by_token = false;  // PBX calls under dial tokens: the token must match
};

// The search of a timer entry: its kind and phase, and the type of event.
Search search_of(const timer_kind& t) {
    Search s{t.kind, t.phase, 'B', false};
    if (t.kind == 7 && banner_config.dial_token) {
        s.type = 'A';
        s.by_token = true;
    } else if (t.kind == 8) {
        s.type = 'I';
    } else if (t.kind == 27) {
        s.type = 'b';
    } else if (t.kind == 28) {
        s.type = '4';
    }
    return s;
}

std::string token_text(int counter) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", counter);
    return text;
}

bool type_is(const _event& e, char type) {
    return e.dev_type[0] == type;
}

bool token_is(const _event& e, int counter) {
    return std::strncmp(e.dev_code, token_text(counter).c_str(), 3) == 0;
}

// Positions on the first event of (kind, phase); true while one is current.
bool find_first(int kind, int phase) {
    ++g_finds;
    _event* e = db_event_record();
    db_event_setkey(0);
    std::memset(e, 0, sizeof *e);
    std::memcpy(e->res_id, db_system_code, sizeof e->res_id);
    e->dev_kind = uint8_t(kind);
    e->dev_selector = uint8_t(phase);
    return db_event_find() > 0;
}

bool same_kind(const _event& e, int kind, int phase) {
    return std::strncmp(e.res_id, db_system_code, 4) == 0 && e.dev_kind == kind &&
           e.dev_selector == phase;
}

// The record numbers of the events of the search, in key order (due first),
// that are due now; "every" takes them whatever their due time.
std::vector<int> events_of(const Search& s, long now, bool every, int token) {
    std::vector<int> out;
    if (!find_first(s.kind, s.phase)) return out;
    const _event* e = db_event_record();
    for (; same_kind(*e, s.kind, s.phase);) {
        if (type_is(*e, s.type) && (token <= 0 || token_is(*e, token)) &&
            (every || tables::number(e->dev_due) <= now))
            out.push_back(db_event_getcur());
        if (db_event_next() <= 0) break;
    }
    return out;
}

// The priority of an intercom call: the running priority while its message
// is within the call's duration, else the other; -1 when the message is gone.
long intercom_priority(const _event& e, long now) {
    const long message = tables::number(e.dev_subject);
    if (message <= 0 || db_bann_setcur(int(message)) <= 0) return -1;
    const _bann* b = db_bann_record();
    const long launched = tables::number(b->dbn_launch_dtsec);
    return launched + e.dev_duration > now ? e.dev_limit_1 : e.dev_limit_2;
}

// Hands the event to the step; its result.
int step(int entry, int record) {
    if (db_event_setcur(record) <= 0) return 0;
    int result = 0;
    g_step(entry, &result);
    return result;
}

// The PBX link event ("J") of the same PIN and message, handed to the step.
int link_event_of(int entry, const _event& call) {
    _event want = call;
    const _event* e = db_event_record();
    for (int r = db_event_start_raw(); r > 0; r = db_event_next_raw())
        if (type_is(*e, 'J') && std::strncmp(e->res_id, db_system_code, 4) == 0 &&
            std::strncmp(e->dev_owner_pin, want.dev_owner_pin, sizeof want.dev_owner_pin) == 0 &&
            std::strncmp(e->dev_subject, want.dev_subject, sizeof want.dev_subject) == 0)
            return step(entry, r);
    return 0;
}

// Intercom calls: the call of the highest priority first (the first in key
// order on a tie, and when none is above 0).
int intercom_entry(int entry, const Search& s, long now) {
    const std::vector<int> calls = events_of(s, now, true, 0);
    if (calls.empty()) {
        // A PBX link event waiting on its own.
        const _event* e = db_event_record();
        for (int r = db_event_start_raw(); r > 0; r = db_event_next_raw())
            if (type_is(*e, 'J') && std::strncmp(e->res_id, db_system_code, 4) == 0) {
                log_printf(3, 0, "", "banner_process() found PBX link event.");
                return step(entry, r);
            }
        return 0;
    }
    int chosen = calls.front();
    long best = 0;
    for (int r : calls) {
        if (db_event_setcur(r) <= 0) continue;
        const _event e = *db_event_record();
        const long p = intercom_priority(e, now);
        if (diagnostic_label_enabled("intercom")) {
            // The message of the call is current when it still exists.
            const bool message = p >= 0;
            const _bann* b = db_bann_record();
            log_printf(3, 6, "",
                       "banner_process() checking intercom priority for %sevent_recno=%d "
                       "wtc_recno=%ld dir=%.30s msg=%.30s priority=%ld",
                       message ? report_msgnum() : "", r, tables::number(e.dev_parent),
                       message ? b->dbn_directory : "", message ? b->dbn_name : "", p);
        }
        if (p > best) {
            best = p;
            chosen = r;
        }
    }
    const int result = step(entry, chosen);
    if (result == 0 && db_event_setcur(chosen) > 0) {
        const _event call = *db_event_record();
        link_event_of(entry, call);
    }
    return result;
}

// PBX calls under dial tokens: the calls holding the offered number; with
// none, the counter falls back to 1 and the search is made once more. A call
// found takes the counter; it is handed over when its work-queue request still
// exists and has no parent.
int dial_token_entry(int entry, const Search& s, long now) {
    std::vector<int> calls = events_of(s, now, true, g_dial.counter);
    if (calls.empty()) {
        g_dial.counter = 1;
        calls = events_of(s, now, true, g_dial.counter);
        if (calls.empty()) return 0;
    }
    int result = 0;
    for (int r : calls) {
        if (db_event_setcur(r) <= 0) continue;
        const _event e = *db_event_record();
        g_dial.counter = std::atoi(std::string(e.dev_code, 3).c_str());
        g_dial.next_counter_time = now + 60;
        if (tables::number(e.dev_due) > now && !banner_timer_reload) continue;
        const long request = tables::number(e.dev_parent);
        if (request <= 0 || db_wtc_setcur(int(request)) <= 0 ||
            db_wtc_record()->dwc_parent_recno != 0)
            continue;
        result = step(entry, r);
        if (result) break;
    }
    return result;
}

int plain_entry(int entry, const Search& s, long now) {
    const bool reset = s.kind == 7 && banner_timer_reload;
    for (int r : events_of(s, now, reset, 0)) {
        const int result = step(entry, r);
        if (result) return result;
        if (g_finds >= kFindLimit) break;
    }
    return 0;
}

}  // namespace

DialTokenState& dial_token_state() {
    return g_dial;
}

void banner_process_set_step(banner_event_step step) {
    g_step = step ? step : default_step;
}

int banner_process_last_finds() {
    return g_finds;
}

void banner_process_reset() {
    g_dial = DialTokenState{};
    g_step = default_step;
    g_finds = 0;
}

int banner_process() {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, "banner_process", "%s", "");
    if (banner_debug_level >= 1) display_message_hook();
    if (banner_debug_level > 2) {
        std::printf("Message numbers ");
        for (int i = 1; i <= 5; ++i) std::printf("%10ld ", g_dial.slots[i]);
        std::printf("\n");
    }
    g_finds = 0;
    const long now = banner_current_time();
    if (db_event_record()) {
        for (int i = 0; timer_kind_table[i].kind; ++i) {
            timer_kind& t = timer_kind_table[i];
            if (t.due > now) continue;
            if (g_finds >= kFindLimit) continue;  // left due until the next call
            if (banner_config.show_command || banner_debug_level >= 1)
                log_printf(3, 2, "", "banner_process() %ld, %s", now, t.name);
            const Search s = search_of(t);
            int result = 0;
            if (t.kind == 8)
                result = intercom_entry(i, s, now);
            else if (s.by_token)
                result = dial_token_entry(i, s, now);
            else
                result = plain_entry(i, s, now);
            if (g_finds >= kFindLimit || result) continue;
            if (t.due >= 0) t.due = int32_t(banner_process_next_due(t.kind, t.phase));
        }
    }
    banner_timer_reload = 0;
    if (diagnostic_label_enabled("function_return")) log_printf(4, 0, "banner_process", "%d", 0);
    return 0;
}
