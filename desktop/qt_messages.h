// Qt's own messages in the client's log (standard error). Qt writes a few
// lines a user reads as faults though nothing is wrong with the client, or
// says in its own words what the client says better once: they are left out,
// and every other message of Qt goes to the log as before.
//
// Left out: the off-screen platform's notices that it cannot do what a
// window manager does ("This plugin does not support raise()" and its kin:
// there is no window manager off screen), and Qt Multimedia's lines about a
// missing sound output ("No audio device detected", PulseAudio's failed
// connection), which the client replaces by one line of its own at start
// (sound_output_available in sound_player_qt.h).
//
// GUI thread: installed once, after the application object exists.
#pragma once

#include <QtGlobal>

class QString;

// Installs the filter in front of the handler in place.
void qt_messages_install();
// Whether the filter leaves the message out (tests); offscreen: the platform
// in use is the off-screen one.
bool qt_message_left_out(QtMsgType type, const QString& text, bool offscreen);
