// Qt's own messages in the client's log (see qt_messages.h).
#include "desktop/qt_messages.h"

#include <QGuiApplication>
#include <QString>

namespace {

struct LeftOut {
    const char* start;  // the message begins with this
    bool offscreen_only;
};
constexpr LeftOut kLeftOut[] = {
    {"This plugin does not support ", true},
    {"No audio device detected", false},
    {"PulseAudioService: pa_context_connect() failed", false},
};

QtMessageHandler g_next = nullptr;
bool g_offscreen = false;

void filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (qt_message_left_out(type, text, g_offscreen)) return;
    if (g_next) g_next(type, context, text);
}

}  // namespace

bool qt_message_left_out(QtMsgType type, const QString& text, bool offscreen) {
    if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg) return false;
    for (const LeftOut& l : kLeftOut)
        if ((offscreen || !l.offscreen_only) && text.startsWith(QLatin1String(l.start)))
            return true;
    return false;
}

void qt_messages_install() {
    g_offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    g_next = qInstallMessageHandler(filter);
}
