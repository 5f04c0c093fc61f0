// The operator's commands that work through the library's message tables:
// the making of a new database with what an installation starts with
// ("init"), the definition of a message ("message add"), its launch
// ("launch", also by name as a hot key launches) and the end of what runs
// ("stop").
#pragma once

int tgserver_init_command(int argc, char** argv);
int tgserver_message_command(int argc, char** argv);
int tgserver_launch_command(int argc, char** argv);
int tgserver_stop_command(int argc, char** argv);
