/*
 * Finds a resource folder by trying the roots in order; the first that holds a directory of that
 * name wins.
 */
#include "UI/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace korvane {

std::optional<std::string> Resources::folder(const std::string& name) {
    QStringList roots;
    // Qt knows the program's directory only once an application object exists.
    if (QCoreApplication::instance()) {
        roots << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/korvane");
    }
#ifdef KORVANE_SOURCE_RESOURCES
    roots << QStringLiteral(KORVANE_SOURCE_RESOURCES);
#endif
    for (const QString& root : roots) {
        QFileInfo info(QDir(root).filePath(QString::fromStdString(name)));
        if (info.isDir()) {
            // Folds "bin/../share" into "share".
            return QDir::cleanPath(info.absoluteFilePath()).toStdString();
        }
    }
    return std::nullopt;
}

} // namespace korvane
