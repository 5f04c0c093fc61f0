// tgserver: the standalone suite server and its operator commands.
#include "server/cli.h"

int main(int argc, char** argv) {
    return tgserver_main(argc, argv);
}
