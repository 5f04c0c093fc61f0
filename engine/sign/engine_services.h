// The engine's own services that files lower in the engine reach through a
// pointer: the delivery of a text to a device through the node that owns it,
// the sign clock and the sign clear. The port opening, the sign checks and the
// run-sequence refresh sit below the modules that do these (they compose work
// queue requests and whole frame sets); calling them here keeps those lower
// files from including the higher ones.
//
// This is not the drivers' table (device_drivers.h): nothing outside the
// engine registers here. The defaults are the engine's functions; tests
// divert an entry into a recorder and reset the table as a whole.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The services are a plain global
// without a lock; tests divert and reset them on the thread that runs the
// engine.
#pragma once

struct _hardware;

struct EngineServices {
    // send_to_banner_node (node_delivery.h).
    int (*send_to_banner_node)(_hardware* device, const char* text, int slot, int flags);
    // set_board_time (sign_clock.h): the sign's clock from seconds since midnight.
    void (*set_board_time)(_hardware* device, long seconds);
    // banner_clear (sign_clear.h): a sign cleared with its kind's clear frames.
    void (*banner_clear)(_hardware* device);
};

// The services in force; every entry is set.
const EngineServices& engine_services();
// Tests: takes every non-null entry in place of the engine's function.
void engine_services_divert(const EngineServices& diverted);
// Back to the engine's functions.
void engine_services_reset();
