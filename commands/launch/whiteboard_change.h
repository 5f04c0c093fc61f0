// A user's whiteboard status changed ("WC"): the message the status names, or
// the installation's general whiteboard message, is launched for the user.
#pragma once

// Handler of "WC": the staff record number travels in the request.
void BannerWhiteboardChange();
// Its row in the server's dispatch table.
int whiteboard_change_row(int argument);
