// The engine's own services (see engine_services.h): their defaults, the
// tests' diversion and the reset to the defaults as one value.
#include "engine/sign/engine_services.h"

#include "engine/sign/node_delivery.h"
#include "engine/sign/sign_clear.h"
#include "engine/sign/sign_clock.h"
#include "foundation/service_table.h"

namespace {

// banner_clear answers whether the device had a record; the callers here
// only want the sign cleared.
void clear_sign(_hardware* device) {
    banner_clear(device);
}

constexpr EngineServices kEngine{send_to_banner_node, set_board_time, clear_sign};

// Banner thread only, like the engine state it serves.
EngineServices g_services = kEngine;

}  // namespace

const EngineServices& engine_services() {
    return g_services;
}

void engine_services_divert(const EngineServices& diverted) {
    service_table_take(g_services, diverted);
}

void engine_services_reset() {
    g_services = kEngine;
}
