// The smaller commands of the node dispatch: removing the node's service,
// the forced update, download notices, sound-meter marks, client command
// lines, IR remote keys, video controls, new system parameters, external
// strobes, media-player keys, contact outputs, camera views and driver
// package scripts.
#pragma once

#include "engine/node/node_dispatch.h"

// Runs the command of the record in the work-queue buffer when its code is
// one of these; false (out untouched) for any other code.
bool banner_other_node_command(NodeDispatch* out);

// The output switch of the contact commands ("RT" 118, "RC" 116): by
// default the relay module's BannerContactClosureOutput; tests put a
// recorder in its place (null: the default again).
using ContactOutputSwitch = void (*)(int command, int initial);
void banner_set_contact_output_switch(ContactOutputSwitch output_switch);

