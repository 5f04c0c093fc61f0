// The kind-code predicates live with the table layer, which needs them for
// the hardware table's own work (camera side files, edit-field copies and the
// look-ups by kind); the device code keeps including them from here.
#pragma once

#include "database/tables/devices/kind_predicates.h"
