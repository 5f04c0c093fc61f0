// The media-player node's display start-up and the display operations of its
// command loop: the IR-blaster program and the program choices made when a
// media player's port opens (VNC viewer, external player, kiosk browser,
// presentation viewer), the power check and query, the TV keys, the
// supported-model test, the CEC batch run, the power-on block file and the
// word a display is called by in the power log lines.
//
// Power and keys are decided by the display's model name alone: the power
// query answers "on" for every display and a key sends nothing to it, so no
// exchange of the command layer (display_control.h) runs from here; its model
// tests do, with their side effects (Samsung mode, AVer variant, CEC batch
// value).
//
// Programs the original found under fixed Windows folders come from
// configuration keys (see display_startup.cpp); a program that is not there
// is never started.
#pragma once

struct _hardware;

// Starts the IR-blaster program and makes the program choices while it is not
// running; sets the device's multimedia state to 2. The display model name.
const char* tgirblast_start(_hardware* device);
// Logs the display's power state for a device with verify set. 0.
int LCDCheckPower(_hardware* device, int input, int value);
// 2 (on) for every display.
int LCDGetPowerState(_hardware* device, int reserved, int state, int value);
// The TV keys '(' ')' '*' '+' ',': the model tests run, nothing is sent; after
// the power key ',' the display's power-on delay passes. 0.
int LCDSendKey(_hardware* device, int key);
// 1 when a maker of the command layer drives the device's display.
int LCDIsSupportedModel(_hardware* device);
// 1 when the device's CEC display is driven by the batch run (started with
// start 1), else 0.
int LCDStartBatchCEC(_hardware* device, int start);
// 1 creates "/tmp/Lumicaster/tgvideoplayer_power_on_block" (below the path
// root) holding "1\n"; 0 removes it.
void LCDSetPowerOnBlock(int flag);
// "Projector" for an Epson model, else "LCD".
const char* LCDDisplayKindName(_hardware* device);
// No settings are sent to a display; called when its input is chosen.
void LCDApplySettings(_hardware* device, const char* model, const char* text);
// No message is shown on a display itself. 0.
int LCDShowMessage(_hardware* device, const char* text);
// "-detect_lcd": the probes in the order of the supported-model test; the
// maker whose display answered, else "none".
const char* LCDDetectDisplay();
