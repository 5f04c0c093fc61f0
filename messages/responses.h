// Responses and replies: an answer to a running instance is recorded on the
// instance (or its linked record), the QRV tracking follows, the banner
// process is told to update ("BU"), and the first answer of a message that
// asks for it sends a response message ("RCVD> ") back to the launcher.
// Label replies answer every ACTIVE instance that carries a label.
//
// Every wait for the "BP" answer ends after 15 seconds with a log line.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock; the answer index and response code are plain
// globals.
#pragma once

// Modes: 0 and 1 answer, 2 reply to a label, 3 cancel, 4 update only. The
// instance is the current record and is current again on return; 0.
int BannerRespondToMessage(int mode, int answer_index, int response_code, long stream, long pid,
                           const char* responder, int return_flags);
// 1 when at least one ACTIVE instance with the label was found and answered.
int BannerReplyToLabel(int all, const char* label, const char* hook_pin, const char* responder);
// 1 when an ACTIVE "ZX" instance carries the label (it is current); leaves
// key 13 selected.
int BannerFindActiveInstanceByLabel(const char* label);
// 1 when the command holds "LABEL:" and the label's instances were answered.
int banner_find_terminate_label(const char* command, const char* unused, const char* label,
                                const char* unused2, long stream);

// Registers BannerRespondToMessage with the table services and the archiving
// of finished list members with the stream code.
void responses_register_services();
