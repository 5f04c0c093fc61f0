#include "desktop/sound_player_qt.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <functional>

#include <atomic>

#include "desktop/window_message.h"

namespace {

// The queued alert file now playing (GUI thread only) and whether one plays,
// which the banner thread reads.
QPointer<QSoundEffect> g_queued;
std::atomic<bool> g_queued_busy{false};

void run_on_gui(std::function<void()> run) {
    if (desktop::on_gui_thread())
        run();
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(run),
                                  Qt::QueuedConnection);
}

QString resource_path(std::string_view name) {
    return QStringLiteral(":/sounds/") + QString::fromUtf8(name.data(), qsizetype(name.size())) +
           QStringLiteral(".wav");
}

// Makes one sound effect on the GUI thread that deletes itself when done.
QSoundEffect* make_effect(const QUrl& url) {
    auto* effect = new QSoundEffect(QCoreApplication::instance());
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying()) effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error) effect->deleteLater();
    });
    effect->setSource(url);
    return effect;
}

// Starts one sound effect on the GUI thread.
void start(const QUrl& url) {
    run_on_gui([url] { make_effect(url)->play(); });
}

// Starts a queued alert file, stopping the one before it; the busy flag
// stays set until it has ended.
void start_queued(const QUrl& url) {
    g_queued_busy = true;
    run_on_gui([url] {
        if (g_queued) g_queued->stop();
        QSoundEffect* effect = make_effect(url);
        g_queued = effect;
        QObject::connect(effect, &QObject::destroyed, [] {
            if (!g_queued) g_queued_busy = false;
        });
        effect->play();
    });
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

bool QtSoundPlayer::play_queued_file(std::string_view path, bool interrupt) {
    if (!interrupt && g_queued_busy) return false;
    QFileInfo info(QString::fromUtf8(path.data(), qsizetype(path.size())));
    if (!info.isFile() || !info.isReadable()) return false;
    start_queued(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}
