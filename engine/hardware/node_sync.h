// The node's sync request to the server, and the lost-connection display on
// this node's signs (through the sign families' writers of the driver table;
// the texts themselves are kept in lost_connection_texts.h).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server (through the drivers it registers).
// The time of the last sync and the count of device syncs asked for are
// process-wide plain globals without a lock.
#pragma once

// The node's sync request "SY" to the server: its address, user name and
// node name, the server's ids and the clock difference. 0.
int banner_client_sync(long sync_record, int flag);
// Forgets the time of the last sync, as a new process starts (tests).
void banner_client_sync_forget();
// The closing record of a sync has come: true when it answers a sync of one
// device this node asked for (the server rebuilds that device, as serve
// answers it), false when it ends a sync of the whole node (asked for by the
// node, or given again to a new engine of the server), after which the
// server rewrites what each sign shows.
bool banner_device_sync_answered();
// Shows the lost-connection texts on this node's signs (the link is lost).
void banner_show_lost_connection();
