#include "Desktop/LocalFileURL.h"

#include <QByteArray>
#include <QUrl>

namespace korvane::Desktop {

namespace {

// What a URL path keeps as it is: the unreserved characters, the sub-delimiters, ":", "@" and
// the separator.
bool keptInPath(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string fileURL(std::string_view absolutePath) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char byte : absolutePath) {
        const auto c = static_cast<unsigned char>(byte);
        if (keptInPath(c)) {
            url += byte;
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::optional<std::string> localPath(const QUrl& url) {
    if (!url.isLocalFile()) {
        return std::nullopt;
    }
    // The encoded form still holds every byte as it was sent; decoding it here, not through a
    // QString, keeps those that are not UTF-8.
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host(QUrl::FullyEncoded);
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        path.prepend("//" + host.toLatin1());
    }
    return path.toStdString();
}

} // namespace korvane::Desktop
