#pragma once

#include <QString>

class QMimeData;

namespace korvane {

// Text that only this program's own text fields take. Drag data carries it under a private type,
// which no other program reads as text; once `install` has run, a drag of it over one of this
// program's windows reads as plain text there, so a text field inserts it where it is dropped,
// while a widget that takes the drag's own form goes on taking that.
struct InAppText {
    static const QString& mimeType();
    static void set(QMimeData& data, const QString& text);
    // Once the application object exists; later calls do nothing.
    static void install();
};

} // namespace korvane
