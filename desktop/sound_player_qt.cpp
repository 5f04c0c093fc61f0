// The client's sound player (see sound_player_qt.h).
#include "desktop/sound_player_qt.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>

#include <functional>

#include "desktop/window_message.h"

namespace {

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

// Qt Multimedia: one sound effect per sound, deleted when it has ended.
class QtSoundOutput : public SoundOutput {
  public:
    QObject* start(const QUrl& url) override {
        auto* effect = new QSoundEffect(QCoreApplication::instance());
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying()) effect->deleteLater();
        });
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Error) effect->deleteLater();
        });
        effect->setSource(url);
        effect->play();
        return effect;
    }
    void stop(QObject* playing) override {
        if (auto* effect = qobject_cast<QSoundEffect*>(playing)) effect->stop();
    }
};

// Starts the sound on the channel from any thread.
void play_on(const std::shared_ptr<SoundChannel>& channel, const QUrl& url) {
    channel->reserve();
    run_on_gui([channel, url] { channel->play(url); });
}

}  // namespace

void SoundChannel::play(const QUrl& url) {
    busy_ = true;
    // The sound still playing ends first: a new alert replaces it.
    if (current_) output_->stop(current_);
    QObject* playing = output_->start(url);
    current_ = playing;
    if (!playing) {
        busy_ = false;
        return;
    }
    std::weak_ptr<SoundChannel> self = weak_from_this();
    QObject::connect(playing, &QObject::destroyed, [self, playing] {
        auto channel = self.lock();
        if (channel && (channel->current_.isNull() || channel->current_ == playing))
            channel->busy_ = false;
    });
}

QtSoundPlayer::QtSoundPlayer(std::shared_ptr<SoundOutput> output) {
    if (!output) output = std::make_shared<QtSoundOutput>();
    alert_ = std::make_shared<SoundChannel>(output);
    queued_ = std::make_shared<SoundChannel>(output);
}

bool sound_output_available() {
    return !QMediaDevices::audioOutputs().isEmpty();
}

bool sound_resource_exists(std::string_view name) {
    return !name.empty() && QFileInfo::exists(resource_path(name));
}

bool QtSoundPlayer::play_named(std::string_view name) {
    if (!sound_resource_exists(name)) return false;
    play_on(alert_, QUrl(QStringLiteral("qrc") + resource_path(name)));
    return true;
}

bool QtSoundPlayer::play_file(std::string_view path) {
    QFileInfo info(QString::fromUtf8(path.data(), qsizetype(path.size())));
    if (!info.isFile() || !info.isReadable()) return false;
    play_on(alert_, QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}

bool QtSoundPlayer::play_queued_file(std::string_view path, bool interrupt) {
    // Without interrupt a queued file waits until the one before it has ended.
    if (!interrupt && queued_->busy()) return false;
    QFileInfo info(QString::fromUtf8(path.data(), qsizetype(path.size())));
    if (!info.isFile() || !info.isReadable()) return false;
    play_on(queued_, QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}
