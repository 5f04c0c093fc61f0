#include "desktop/sound_player_qt.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include "desktop/window_message.h"

namespace {

QString resource_path(std::string_view name) {
    return QStringLiteral(":/sounds/") + QString::fromUtf8(name.data(), qsizetype(name.size())) +
           QStringLiteral(".wav");
}

// Starts one sound effect on the GUI thread; it deletes itself when done.
void start(const QUrl& url) {
    auto run = [url] {
        auto* effect = new QSoundEffect(QCoreApplication::instance());
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying()) effect->deleteLater();
        });
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Error) effect->deleteLater();
        });
        effect->setSource(url);
        effect->play();
    };
    if (desktop::on_gui_thread())
        run();
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
}

}  // namespace

bool sound_resource_exists(std::string_view name) {
    return !name.empty() && QFileInfo::exists(resource_path(name));
}

bool QtSoundPlayer::play_named(std::string_view name) {
    if (!sound_resource_exists(name)) return false;
    start(QUrl(QStringLiteral("qrc") + resource_path(name)));
    return true;
}

bool QtSoundPlayer::play_file(std::string_view path) {
    QFileInfo info(QString::fromUtf8(path.data(), qsizetype(path.size())));
    if (!info.isFile() || !info.isReadable()) return false;
    start(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}
