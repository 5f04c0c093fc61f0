// The client's sound player: the built-in WAVE sounds (Qt resources under
// ":/sounds/<NAME>.wav") and WAVE files, played on the GUI thread without
// waiting for them.
//
// One sound at a time per channel: a new alert sound (named or file) stops
// the alert sound still playing before it starts, so two alerts in a row
// never play over each other; the node loop's queued files have a channel of
// their own with the same rule. What makes the sound is a SoundOutput: Qt
// Multimedia in the client, a recorder of starts and stops in tests.
#pragma once

#include <atomic>
#include <memory>

#include <QPointer>
#include <QUrl>

#include "platform/sound.h"

// Makes sounds on the GUI thread.
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    // Starts the sound; the object that plays it deletes itself when the
    // sound has ended (or could not be played).
    virtual QObject* start(const QUrl& url) = 0;
    // Stops a sound that still plays (its object then goes as at the end).
    virtual void stop(QObject* playing) = 0;
};

// One sound at a time (GUI thread); whether one plays can be asked from any thread.
// Made with std::make_shared: a sound that ends after its channel is gone
// must not reach it.
class SoundChannel : public std::enable_shared_from_this<SoundChannel> {
  public:
    explicit SoundChannel(std::shared_ptr<SoundOutput> output) : output_(std::move(output)) {}
    void play(const QUrl& url);
    // Busy from the moment a sound is asked for until it has ended, so that
    // a second request from another thread sees the first at once.
    void reserve() { busy_ = true; }
    bool busy() const { return busy_.load(); }

  private:
    std::shared_ptr<SoundOutput> output_;
    QPointer<QObject> current_;
    std::atomic<bool> busy_{false};
};

// Whether the machine has a sound output Qt can play on (GUI thread, after
// the application object exists).
bool sound_output_available();

class QtSoundPlayer : public platform::SoundPlayer {
  public:
    // Null: Qt Multimedia.
    explicit QtSoundPlayer(std::shared_ptr<SoundOutput> output = nullptr);
    bool play_named(std::string_view name) override;
    bool play_file(std::string_view path) override;
    bool play_queued_file(std::string_view path, bool interrupt) override;

  private:
    std::shared_ptr<SoundChannel> alert_;
    std::shared_ptr<SoundChannel> queued_;
};

// Whether a built-in sound of that name exists.
bool sound_resource_exists(std::string_view name);
