// The application object (see tellmar_app.h).
#include "desktop/tellmar_app.h"

#include <sys/resource.h>

#include "desktop/sound_player_qt.h"
#include "desktop/tellmar_dlg.h"
#include "devices/drivers/drivers.h"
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
    // The device drivers join the engine's driver table before the banner
    // thread can run.
    devices_register_drivers();
    sound_ = std::make_unique<QtSoundPlayer>();
    platform::sound_set_player(sound_.get());
    dialog_ = std::make_unique<CTellmarDlg>();
    dialog_->Create(words);
    return true;
}
