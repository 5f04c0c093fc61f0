// The sign writers' shared steps (see sign_delivery.h).
#include "drivers/signs/sign_delivery.h"

#include "database/tables/system/syspa.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/engine_services.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_identity.h"
#include "foundation/log.h"

namespace signdelivery {

namespace {

constexpr const char* kProductName = "Vantrel Messenger";

bool delivery_notices() {
    const _syspa* s = db_syspa_record();
    return s && (s->delivery_notices == 'Y' || s->delivery_notices == 'y');
}

}  // namespace

bool own_device(const _hardware* device) {
    return banner_node_is_this_node(device->node_name) != 0;
}

void notice_other_node(_hardware* device, const char* text, int flags, bool reached) {
    const char* rest = text[0] ? text + 1 : text;
    if (reached) {
        if (!delivery_notices()) return;
        if (flags & kDeliverMessage)
            log_printf(3, 1, "", "%s delivery SUCCESS to %s for '%s'.", kProductName,
                       device->node_name, rest);
        else if (flags & kDeliverDirect)
            log_printf(3, 1, "", "%s show camera delivery SUCCESS to %s for '%s'.", kProductName,
                       device->node_name, text);
        return;
    }
    if (flags & kDeliverMessage)
        log_printf(4, 1, "", "%s delivery not available notice for %s recno=%ld failed for '%s'.",
                   kProductName, device->node_name, long(device->record_number),
                   TypeIsLumicaster(int(device->kind)) ? text : rest);
    else if ((flags & kDeliverDirect) && delivery_notices())
        log_printf(4, 1, "",
                   "%s show camera delivery not available notice for %s recno=%ld for '%s'.",
                   kProductName, device->node_name, long(device->record_number), text);
}

void forward_to_owner(_hardware* device, const char* text, int slot, int flags) {
    const bool active = banner_check_client_active(device) != 0;
    // Queued for the node only when the delivery says so: one that found
    // the node away, or that the work queue refused, never reached it.
    const bool queued =
        active && engine_services().send_to_banner_node(device, text, slot, flags) == 0;
    if (!queued && !(active && device->decommissioned) && (flags & kDeliverMessage) &&
        slot >= 0 && slot < HARDWARE_SLOT_COUNT)
        // Owed: the node's next sync sends the slot's message if still active.
        device->owed_slots |= 1u << slot;
    notice_other_node(device, text, flags, queued);
}

}  // namespace signdelivery
