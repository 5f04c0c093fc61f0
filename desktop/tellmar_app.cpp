// The application object (see tellmar_app.h).
#include "desktop/tellmar_app.h"

#include <sys/resource.h>

#include <QCoreApplication>

#include "desktop/end_signals.h"
#include "desktop/sound_player_qt.h"
#include "desktop/tellmar_dlg.h"
#include "foundation/log.h"
#include "platform/sound.h"

CTellmarApp::CTellmarApp() = default;

CTellmarApp::~CTellmarApp() {
    dialog_.reset();
    if (platform::sound_player() == sound_.get()) platform::sound_set_player(nullptr);
}

bool CTellmarApp::InitInstance(const std::vector<std::string>& words) {
    // A higher priority needs a privilege the client usually lacks; then it
    // runs at the normal one.
    if (::setpriority(PRIO_PROCESS, 0, -10) != 0)
        verbose_log_write("tgsign runs at normal priority.");
    sound_ = std::make_unique<QtSoundPlayer>();
    platform::sound_set_player(sound_.get());
    dialog_ = std::make_unique<CTellmarDlg>();
    // The window goes at the very end of the close path: the message loop
    // ends there, whatever windows are still open (quit() would ask every
    // window first, and the sign windows refuse to close). The session is
    // saved by then; a later end signal has nothing left to end.
    dialog_->set_destroyed_handler([] {
        EndSignals::ignore_from_now();
        QCoreApplication::exit(0);
    });
    dialog_->Create(words);
    // Said once, in the log and the Sign Log: the signs still show every
    // alert, but nobody hears its tone on this workstation.
    if (!sound_output_available())
        log_printf(3, 1, "",
                   "No sound output found: alert tones cannot be heard on this workstation.");
    return true;
}
