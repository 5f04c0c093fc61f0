// Pages kept while a paging terminal's line is down (see kept_pages.h).
//
// A transmitter's memory is the list of whole "VP" records in the order
// they failed; a replay takes the list, sends from its front and puts back,
// behind whatever failed again, the pages it did not come to.
#include "engine/paging/kept_pages.h"

#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "database/records/wtc_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/hardware_list.h"
#include "engine/paging/paging_command.h"
#include "foundation/config.h"
#include "foundation/log.h"

namespace {

std::map<long, std::deque<_wtc>>& memory() {
    static std::map<long, std::deque<_wtc>> m;
    return m;
}
bool g_replaying = false;

std::string id_of(const _hardware* device) {
    std::string id(device->device_id, strnlen(device->device_id, sizeof device->device_id));
    while (!id.empty() && id.back() == ' ') id.pop_back();
    return id;
}

// A TNPP link that opens for each call is closed between calls: its pages
// go by opening it, as a new page does.
bool opens_per_call(const _hardware* transmitter) {
    return int(transmitter->kind) == kinds::tnpp_transmitter &&
           config_get_int(nullptr, "TNPP_ALWAYS_CONNECT", 1) == 0;
}

std::string text_of(const _wtc& record) {
    return std::string(record.dwc_msg_buffer,
                       strnlen(record.dwc_msg_buffer, sizeof record.dwc_msg_buffer));
}

// Appends, dropping the oldest page beyond the bound.
void keep(const _hardware* transmitter, std::deque<_wtc>& kept, const _wtc& record) {
    if (int(kept.size()) >= kKeptPages) {
        log_printf(3, 1, "", "PAGE DROPPED for %s: %d pages wait already (%s)",
                   id_of(transmitter).c_str(), kKeptPages, text_of(kept.front()).c_str());
        kept.pop_front();
    }
    kept.push_back(record);
}

}  // namespace

void banner_keep_failed_page(const _hardware* transmitter, const _wtc& record) {
    if (!transmitter) return;
    std::deque<_wtc>& kept = memory()[transmitter->record_number];
    keep(transmitter, kept, record);
    log_printf(3, 1, "", "PAGE KEPT for %s until its line is back, %d waiting (%s)",
               id_of(transmitter).c_str(), int(kept.size()), text_of(record).c_str());
}

bool banner_pages_kept(long record_number) {
    const auto it = memory().find(record_number);
    return it != memory().end() && !it->second.empty();
}

int banner_page_again(_hardware* transmitter) {
    if (!transmitter || g_replaying) return 0;
    if (transmitter->port_handle < 0 && !opens_per_call(transmitter)) return 0;
    const long number = transmitter->record_number;
    _wtc* w = db_wtc_record();
    if (!w || !banner_pages_kept(number)) return 0;
    std::deque<_wtc> waiting;
    waiting.swap(memory()[number]);
    const std::string id = id_of(transmitter);  // the device may be rebuilt meanwhile
    const _wtc before = *w;
    g_replaying = true;
    int sent = 0;
    while (!waiting.empty()) {
        *w = waiting.front();
        waiting.pop_front();
        banner_paging_command();
        std::deque<_wtc>& kept = memory()[number];
        if (!kept.empty()) {
            // It failed again: the pages behind it wait behind it.
            for (const _wtc& r : waiting) keep(transmitter, kept, r);
            break;
        }
        ++sent;
    }
    g_replaying = false;
    *w = before;
    log_printf(3, 1, "", "Paged again on %s: %d page(s), %d still waiting", id.c_str(), sent,
               int(memory()[number].size()));
    return sent;
}

void banner_forget_pages(long record_number) {
    memory().erase(record_number);
}

void kept_pages_reset() {
    memory().clear();
    g_replaying = false;
}
