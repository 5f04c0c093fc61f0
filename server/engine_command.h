// The commands of tgserver that run the library's server command engine on
// the database: the engine process itself ("engine"), the definition of a
// message ("message add") and its launch ("launch").
#pragma once

int tgserver_engine_command(int argc, char** argv);
int tgserver_message_command(int argc, char** argv);
int tgserver_launch_command(int argc, char** argv);
