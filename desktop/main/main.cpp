// tgsign: the desktop client. Help, the version and a command line it cannot
// take are answered before any window exists (desktop/tgsign_options.h), and
// so is a machine without a display: the client says how to run without one
// instead of aborting inside Qt.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/qt_messages.h"
#include "desktop/tellmar_app.h"
#include "desktop/tgsign_options.h"

namespace {

constexpr int kNoDisplayExit = 1;

std::vector<std::string> words_of(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
}

void say_no_display(const char* why) {
    std::fprintf(stderr,
                 "tgsign: no display to show alerts on (%s).\n"
                 "tgsign: to run without a display, set QT_QPA_PLATFORM=offscreen: the client "
                 "then draws off screen and what arrives shows only in its log.\n",
                 why);
}

bool has(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

// Qt ends a program whose display cannot be opened with a fatal message
// (which would abort it); while the application is made, that message
// becomes the line above and exit code 1. Every other message goes on as
// before.
QtMessageHandler g_before = nullptr;
void while_starting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (g_before) g_before(type, context, text);
        return;
    }
    // Qt's own fatal text suggests reinstalling, which would not help: the
    // lines Qt wrote before it name the display that failed.
    (void)context;
    (void)text;
    std::string why = "Qt could not open the display";
    for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* v = std::getenv(variable); v && *v)
            why += std::string(", ") + variable + "=" + v;
    say_no_display(why.c_str());
    std::fflush(stderr);
    std::_Exit(kNoDisplayExit);
}

// No platform chosen (QT_QPA_PLATFORM or -platform) and no display named:
// Qt's default platform needs a display, so there is nothing to start.
bool without_display(const std::vector<std::string>& words) {
    if (has("QT_QPA_PLATFORM") || has("DISPLAY") || has("WAYLAND_DISPLAY")) return false;
    for (const std::string& w : words)
        if (w == "-platform" || w == "--platform") return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, err;
    const int early = tgsign_early_exit(words_of(argc, argv), &out, &err);
    if (early >= 0) {
        std::fputs(out.c_str(), stdout);
        std::fputs(err.c_str(), stderr);
        return early;
    }
    if (without_display(words_of(argc, argv))) {
        say_no_display("DISPLAY and WAYLAND_DISPLAY are not set");
        return kNoDisplayExit;
    }
    g_before = qInstallMessageHandler(while_starting);
    QApplication app(argc, argv);  // takes its own options off argv
    qInstallMessageHandler(g_before);
    qt_messages_install();
    QApplication::setQuitOnLastWindowClosed(false);
    CTellmarApp the_app;
    the_app.InitInstance(words_of(argc, argv));
    return app.exec();
}
