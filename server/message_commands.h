// The operator's commands that work through the library's message tables:
// the making of a new database with what an installation starts with
// ("init"), the definition of a message ("message add") and its launch
// ("launch").
#pragma once

int tgserver_init_command(int argc, char** argv);
int tgserver_message_command(int argc, char** argv);
int tgserver_launch_command(int argc, char** argv);
