// The fifo mode's queue-table records (see fifo_records.h).
#include "engine/hardware/fifo_records.h"

#include <cstdio>
#include <cstring>

#include "database/tables/core/table_support.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/banner_config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

bool fifo_mode() {
    return banner_config.use_fifo != 0;
}

}  // namespace

void fifo_record_key(_fifo* f, const _hardware* device, const char* time) {
    std::memset(f, 0, sizeof *f);
    std::memcpy(f->res_id, db_system_code, sizeof f->res_id);
    std::snprintf(f->dff_record1, sizeof f->dff_record1, "%11ld", long(device->record_number));
    string_copy_max(f->dff_dtsec, time, int(sizeof f->dff_dtsec));
}

bool fifo_record_of_device(const _fifo* f, const _hardware* device) {
    char record[12];
    std::snprintf(record, sizeof record, "%11ld", long(device->record_number));
    return std::memcmp(f->res_id, db_system_code, 4) == 0 &&
           std::memcmp(f->dff_record1, record, sizeof record) == 0;
}

int banner_check_remove_fifo_records(_hardware* device, long record_number) {
    if (!fifo_mode() || !device || !db_fifo_record()) return 0;
    char message[12];
    std::snprintf(message, sizeof message, "%11ld", record_number);
    _fifo* f = db_fifo_record();
    int removed = 0;
    // Each delete starts the walk again: the walk never continues from a
    // record that is gone.
    for (bool again = true; again;) {
        again = false;
        fifo_record_key(f, device, "           ");
        db_fifo_setkey(0);
        for (int r = db_fifo_find(); r > 0 && fifo_record_of_device(f, device);
             r = db_fifo_next()) {
            if (record_number != 0 && std::memcmp(f->dff_record2, message, sizeof message) != 0)
                continue;
            if (db_fifo_delete() < 0) return removed;
            ++removed;
            again = true;
            break;
        }
    }
    return removed;
}

int banner_count_fifo_records(const _hardware* device) {
    if (!banner_config.use_fifo || !device || !system_is_database_node() || !db_fifo_record())
        return 0;
    _fifo* f = db_fifo_record();
    fifo_record_key(f, device, "           ");
    db_fifo_setkey(0);
    const db_read_watch watch;
    int count = 0;
    for (int r = db_fifo_find(); r > 0 && fifo_record_of_device(f, device); r = db_fifo_next())
        ++count;
    if (watch.failed()) {
        // A read that failed ended the walk, not the device's records: how
        // many are there is not known. Counted short, the ones past the
        // count would never come back to the sign; the fifo looks on disk
        // instead while it finds any (a look that finds none changes nothing).
        log_printf(3, 1, "",
                   "banner_count_fifo_records() read error %d for %s after %d: count unknown",
                   db_engine_error, device->device_id, count);
        return kFifoRecordsUnknown;
    }
    return count;
}
