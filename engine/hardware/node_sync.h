// The node's sync request to the server, and the lost-connection display on
// this node's signs (through the sign families' writers of the driver table;
// the texts themselves are kept in lost_connection_texts.h).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server (through the drivers it registers).
// The time of the last sync is a process-wide plain global without a lock.
#pragma once

// The node's sync request "SY" to the server: its address, user name and
// node name, the server's ids and the clock difference. 0.
int banner_client_sync(long sync_record, int flag);
// Forgets the time of the last sync, as a new process starts (tests).
void banner_client_sync_forget();
// Shows the lost-connection texts on this node's signs (the link is lost).
void banner_show_lost_connection();
