#include "KorvaneApp/VideosScreen/VideoSoundOutput.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <algorithm>
#include <cmath>

namespace korvane {

VideoSoundOutput::VideoSoundOutput(QObject* parent)
    : QObject(parent)
    , output_(new QAudioOutput(this))
    , devices_(new QMediaDevices(this)) {
    QObject::connect(devices_, &QMediaDevices::audioOutputsChanged, this, [this] { follow(); });
    QObject::connect(output_, &QAudioOutput::volumeChanged, this, [this] { onChange(); });
    QObject::connect(output_, &QAudioOutput::mutedChanged, this, [this] { onChange(); });
    follow();
}

void VideoSoundOutput::attach(QMediaPlayer* player) {
    // One output plays for one player at a time.
    if (player_ && player_ != player && player_->audioOutput() == output_) {
        player_->setAudioOutput(nullptr);
    }
    player_ = player;
    follow();
}

void VideoSoundOutput::follow() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const bool available = !device.isNull();
    if (available && output_->device() != device) {
        output_->setDevice(device);
    }
    if (player_) {
        QAudioOutput* wanted = available ? output_ : nullptr;
        if (player_->audioOutput() != wanted) {
            player_->setAudioOutput(wanted);
        }
    }
    if (available != available_) {
        available_ = available;
        onChange();
    }
}

// The cube, as the sound servers' own volume controls take it: a control at half plays about
// 18 dB down, which sounds like half, with both ends exact (Qt's logarithmic scale never reaches
// full volume).
double VideoSoundOutput::loudness() const {
    return std::cbrt(std::clamp(static_cast<double>(output_->volume()), 0.0, 1.0));
}

void VideoSoundOutput::setLoudness(double loudness) {
    const double clamped = std::clamp(loudness, 0.0, 1.0);
    output_->setVolume(static_cast<float>(clamped * clamped * clamped));
}

bool VideoSoundOutput::muted() const {
    return output_->isMuted();
}

void VideoSoundOutput::setMuted(bool muted) {
    output_->setMuted(muted);
}

} // namespace korvane
