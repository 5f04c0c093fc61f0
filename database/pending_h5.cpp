// Stand-ins for routines of other modules until they land.
#include "database/pending_h5.h"

#include "database/link/tio.h"

// Protocol link: provided by the link module (request/reply, client socket).
int talvik_link_mode = 0;
int talvik_second_remote_mode = 0;
int tio_issue(int, int, int, void*, long, int) {
    return -1;
}
int tio_recv_result(int*, void*, int) {
    return -1;
}
// tio_link_failed: the foundation's stand-in serves until the link lands.
int db_cached_pos(int) {
    return 0;
}
int _tio_read(unsigned char*) {
    return -1;
}

// Handshake module.
char talvik_use_node_name[81] = "";
int system_hostname_from_file(char*, int) {
    return 0;
}
// Client socket module.
void ClientSockCopyLocalIP(char* destination) {
    if (destination) destination[0] = 0;
}
// Message variables module.
const _msgvar* launch_variable_array() {
    return nullptr;
}
