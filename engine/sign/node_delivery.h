// Delivery of one message to one device through the banner process of the
// node that owns it: send_to_banner_node composes what the device's route and
// kind need and queues it in the work queue ("VB" display, "VP" page through
// a transmitter, "SN" to the paging daemon, "VM" multimedia); the owning
// node's loop carries the request out. Nothing here drives a device.
//
// The texts and flags that the engine's text formatting leaves for this step
// live in banner_engine_texts(). Banner thread only: the work-queue record
// buffer is shared, so each request is filled and added in one go, and the
// buffer the caller had is given back at the end.
#pragma once

struct _hardware;

struct BannerEngineTexts {
    char speaker_image[6000] = "";  // the page an IP speaker sign shows with "ipspeaker image"
    char sender[17] = "";           // who sent the message (16 characters)
    int test = 0;                   // the engine's test switch
    int scramble_pending = 0;       // a new text waits to be scrambled (cleared here)
    int media_server_control = 0;   // the server controls the media player
    int create_request = 0;         // the media script creates the screen (cleared here)
    int restart_redisplay = 0;      // board_init shows the active messages again after a restart
    char video_stop[200] = "";      // the stop text that ends a video on a display (none set here)
};
BannerEngineTexts& banner_engine_texts();
// 1 while board_init shows again the messages that were active before a
// restart of the database node (the engine's restart-redisplay flag), else 0.
int banner_restart_redisplay_active();

// Queues the message for the device (see above). Sequence number: the
// device's slot for the message, negative for none; flag value: the display
// flag byte of the display command. 0 when what the device needs went to
// its node; -1 when it did not: the node's client not active, the device
// decommissioned, a request the work queue refused, the hardware record
// unread, a text not scrambled, a route that queues nothing (dial-out,
// e-page, a terminal server's page while no SNPP daemon runs to take it).
// Failures are logged.
int send_to_banner_node(_hardware* device, const char* text, int sequence, int flags);

// The repeat count of autonomous control units is read again at the next
// send (tests; the engine reads it once).
void node_delivery_reset();
