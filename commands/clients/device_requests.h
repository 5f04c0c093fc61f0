// Small executors of the server command loop that pass a request on to the
// client node serving a device, or answer a question about a sign: scripts
// on a node ("sR", "sP", "rs"), the messages a sign holds ("SI"), LCD pad
// and infrared commands ("cp", "lc"), camera controls ("tr", "tw"), the
// input names of a Lumicaster ("mc") and a new network time ("NT").
#pragma once

// The dispatch argument is the command number for the script requests.
void execute_run_script(int command);
void execute_sign_messages();
void execute_lcd_control_pad();
void execute_lcd_ir_command();
void execute_camera_controls_read();
void execute_camera_controls_write();
void execute_lumicaster_messages();
void execute_ntp_new_time();

// The same as handlers of the dispatch table (argument as the row gives it).
namespace device_request_rows {
int run_script(int command);
int sign_messages(int);
int lcd_control_pad(int);
int lcd_ir_command(int);
int camera_read(int);
int camera_write(int);
int lumicaster_messages(int);
int ntp_new_time(int);
}  // namespace device_request_rows
