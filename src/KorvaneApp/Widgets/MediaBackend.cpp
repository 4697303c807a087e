/*
 * Puts a default media backend into the process environment; a variable set to an empty value
 * counts as set.
 */
#include "KorvaneApp/Widgets/MediaBackend.h"

#include "Media/MediaLogging.h"

#include <QByteArray>
#include <QtGlobal>

namespace korvane {

void chooseMediaBackend() {
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", QByteArray("ffmpeg"));
    }
    MediaLogging::quietMissingVideoDrivers();
}

} // namespace korvane
