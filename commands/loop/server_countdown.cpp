// The countdown variables (see server_countdown.h). A value is written back as
// the whole number: a countdown from 1000 or more keeps all its digits.
#include "commands/loop/server_countdown.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/records/stream_record.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/stream.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/strings.h"

namespace {

// Marks the devices that show the stream's message, and the pushed inboxes
// (kind 153) of the PIN that set the value.
void mark_showing(long message_record, const char* setter_pin) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->kind == kinds::push_inbox && setter_pin[0] &&
            string_compare_n_trimmed(d->owner, setter_pin, int(sizeof d->owner)) == 0) {
            d->update = 1;
            continue;
        }
        if (!d->display_slots || message_record <= 0) continue;
        for (int i = 0; i < HARDWARE_SLOT_COUNT; ++i)
            if (d->display_slots[i].record == message_record) {
                d->update = 1;
                break;
            }
    }
}

}  // namespace

void BannerCountdownVariables() {
    _forw* f = db_forw_record();
    if (!f) return;
    for (int r = db_forw_start_raw(); r > 0; r = db_forw_next_raw()) {
        if (std::memcmp(f->res_id, db_system_code, sizeof f->res_id) != 0 ||
            f->dfw_countdown != 'Y')
            continue;
        if (static_cast<unsigned char>(f->dfw_value[0]) == 1) continue;  // a long value
        const long value =
            std::atol(std::string(f->dfw_value, strnlen(f->dfw_value, sizeof f->dfw_value)).c_str());
        if (value > 0) {
            std::snprintf(f->dfw_value, sizeof f->dfw_value, "%ld", value - 1);
            db_forw_write();
        }
        char pin[12];
        string_copy_max(pin, std::string(f->dfw_pin, strnlen(f->dfw_pin, sizeof f->dfw_pin)).c_str(),
                        sizeof pin);
        string_trim_blanks(pin);
        mark_showing(std::atol(std::string(f->dfw_stream, sizeof f->dfw_stream).c_str()), pin);
    }
}
