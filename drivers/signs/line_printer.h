// The line printer: each message a line of its own on the printer's port.
#pragma once

#include "engine/state/device_drivers.h"

struct _hardware;

// The node's display of a "VB" record: the record's text and a line end; a
// write that fails raises the system alert and opens the port again.
void line_printer_record(_hardware* device, const SignRecordText& record);

// Its row: the display hands a line printer its plain text before it asks
// the rows (the row's show is the fallback's); its connection is watched.
extern const SignFamily line_printer_family;
