#pragma once

#include "Concurrency/Event.h"

#include <QObject>
#include <QPointer>

class QAudioOutput;
class QMediaDevices;
class QMediaPlayer;

namespace korvane {

// The player's sound: one audio output that every file the player opens plays through, so that
// the volume and the mute the user set stay from one video to the next, on the system's default
// output device. Without any output device (no sound server runs) a file plays without sound:
// Qt's playback would write into a sink that never opened, and crash. Outputs that come or go
// while a file plays are followed. Main thread only.
class VideoSoundOutput : public QObject {
public:
    explicit VideoSoundOutput(QObject* parent = nullptr);

    // The player whose sound this output plays from now on; none lets the last one go.
    void attach(QMediaPlayer* player);
    // An output device exists to play through.
    bool available() const { return available_; }
    QAudioOutput* output() const { return output_; }

    // The loudness as the volume control shows it, 0 to 1 on a perceived scale; the output's own
    // volume is linear.
    double loudness() const;
    void setLoudness(double loudness);
    bool muted() const;
    void setMuted(bool muted);

    // Told after the availability, the loudness or the mute changed.
    Event<> onChange;

private:
    void follow();

    QAudioOutput* output_;
    QMediaDevices* devices_;
    QPointer<QMediaPlayer> player_;
    bool available_ = false;
};

} // namespace korvane
