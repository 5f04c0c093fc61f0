// Whether a voice message also goes to the recipient's telephone: the
// message must ask for it (unless the delivery kind is 15, which always
// calls) and the recipient must be a user. And the query of the voice
// dispatcher that places such calls.
//
// Threads: the thread of tgserver-engine (the database node's work of the
// server). The voice dispatcher is a plain global without a lock; only tests
// register one.
#pragma once

struct _hardware;

// 1 when the current message's voice goes to its recipient's phone, 0 when
// not. When the user's delivery already includes a telephone and the message
// follows the delivery selection, that is logged first. The staff record of
// the recipient is left current.
int BannerCheckVoiceMessageToPhone(int delivery_kind);

// The voice dispatcher's query of the server; always 0 here.
int BannerVoiceDispatchQuery();
// The query with its arguments: mode 10 asks whether every line is busy, 9
// chooses a dispatcher process (its id; the port, trunk and hardware record
// of the line go into the outputs), 8 hands over the call just queued for
// `pid` (negative: delivery error), 18 the periodic check. With no dispatcher
// registered the answer is 0 and the outputs are left as they are.
using VoiceDispatcher = int (*)(long pid, int mode, const _hardware* device, char* port,
                                int port_size, char* trunk, int trunk_size, int quiet,
                                long* hardware_record);
int BannerVoiceDispatchQuery(long pid, int mode, const _hardware* device, char* port, int port_size,
                             char* trunk, int trunk_size, int quiet, long* hardware_record);
// Installs the dispatcher (tests: a fake one); null removes it.
void BannerRegisterVoiceDispatcher(VoiceDispatcher dispatcher);
