// tgserver-engine: the server command engine, a program of its own so that
// the operator's commands in tgserver load none of what it carries.
#include "server/engine_command.h"

int main(int argc, char** argv) {
    return tgserver_engine_main(argc, argv);
}
