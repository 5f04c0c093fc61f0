// Temporary declarations of routines other modules provide (see pending_h5.cpp).
#pragma once

// Node name to use for this node's records (handshake module).
extern char talvik_use_node_name[81];
// Host name from the HOSTNAME file, the remembered node name or the key HOSTNAME: 1 found, 0 not.
int system_hostname_from_file(char* output, int size);
// Local IP address text of the client socket.
void ClientSockCopyLocalIP(char* destination);

// One entry of a message variable array.
struct _msgvar {
    char name[20];
    char kind[20];
    char value[346];
    char pin[11];
};
// The 50 launch variables.
const _msgvar* launch_variable_array();
