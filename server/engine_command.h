// The server command engine's program (tgserver-engine): its command line,
// "--db FILE" (and, from serve, "--parent PID --ready-fd N").
#pragma once

int tgserver_engine_main(int argc, char** argv);
