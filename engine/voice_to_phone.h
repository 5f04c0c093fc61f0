// Whether a voice message also goes to the recipient's telephone: the
// message must ask for it (unless the delivery kind is 15, which always
// calls) and the recipient must be a user.
#pragma once

// 1 when the current message's voice goes to its recipient's phone, 0 when
// not. When the user's delivery already includes a telephone and the message
// follows the delivery selection, that is logged first. The staff record of
// the recipient is left current.
int BannerCheckVoiceMessageToPhone(int delivery_kind);
