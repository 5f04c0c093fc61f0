// Who this node is and how it reaches the server.
#pragma once

// The node's answer to the server's main-or-standby check; 1 when it
// answered a request it found itself.
int banner_server_check_main(int received);
