/*
 * Turns the update feed's XML into items and picks the one to offer. parseUpdateFeed() keeps
 * entries that have a version, a URL and a signature, and newestUpdate() ranks them with
 * compareVersions() against the running build. Ranking uses version alone; displayVersion is for
 * showing. No state is kept between calls.
 */
#include "KorvaneApp/Settings/UpdateFeed.h"

#include "Base/Error.h"

#include <QXmlStreamReader>
#include <charconv>

namespace korvane {

namespace {

constexpr auto feedNamespace = "https://korvane.com/xml/updates";

} // namespace

// Throws for malformed XML or a document without an rss element, even if some items were already
// read. A valid feed with no usable items gives an empty list instead, which leads to "up to
// date".
std::vector<UpdateItem> parseUpdateFeed(std::string_view xml) {
    QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
    std::vector<UpdateItem> items;
    bool sawRSS = false;
    std::optional<UpdateItem> item;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const bool ours = reader.namespaceUri() == QLatin1String(feedNamespace);
            if (name == QLatin1String("rss") && reader.namespaceUri().isEmpty()) {
                sawRSS = true;
            } else if (name == QLatin1String("item")) {
                // Starts from a blank item, so no field carries over from the one before. Outside
                // an item the fields below are ignored.
                item = UpdateItem{};
            } else if (item && ours && name == QLatin1String("version")) {
                // readElementText() also consumes the closing tag, and by default a nested element
                // makes it a reader error, which rejects the whole feed.
                item->version = reader.readElementText().trimmed().toStdString();
            } else if (item && ours && name == QLatin1String("shortVersionString")) {
                item->displayVersion = reader.readElementText().trimmed().toStdString();
            } else if (item && name == QLatin1String("enclosure")) {
                const auto attributes = reader.attributes();
                item->url = attributes.value(QLatin1String("url")).toString().trimmed().toStdString();
                // Looked up by namespace, so the prefix the feed chooses for it does not matter.
                item->signature = attributes.value(QLatin1String(feedNamespace), QLatin1String("edSignature"))
                                      .toString()
                                      .trimmed()
                                      .toStdString();
                const std::string length =
                    attributes.value(QLatin1String("length")).toString().trimmed().toStdString();
                std::int64_t value = 0;
                auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), value);
                // The whole text must be one positive number: "1000" is kept, while "1000 KB", "0"
                // and "-5" leave the length unset.
                if (error == std::errc() && end == length.data() + length.size() && value > 0) {
                    item->length = value;
                }
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            if (item->displayVersion.empty()) {
                item->displayVersion = item->version;
            }
            // An incomplete entry is dropped quietly and the others still count.
            if (!item->version.empty() && !item->url.empty() && !item->signature.empty()) {
                items.push_back(*item);
            }
            item.reset();
        }
    }
    if (reader.hasError() || !sawRSS) {
        throw Error("The update feed could not be read.");
    }
    return items;
}

// Compares dotted parts as numbers, so "1.10" is above "1.9". A part that is missing or does not
// begin with a digit counts as 0, which makes "1.2" equal to "1.2.0".
int compareVersions(std::string_view a, std::string_view b) {
    auto next = [](std::string_view& text) -> std::uint64_t {
        const std::size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        // Once a text runs out it stays empty and yields 0, while the loop goes on through the
        // longer one.
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        std::uint64_t value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        return value;
    };
    while (!a.empty() || !b.empty()) {
        const std::uint64_t left = next(a);
        const std::uint64_t right = next(b);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

std::optional<UpdateItem> newestUpdate(const std::vector<UpdateItem>& items, std::string_view buildNumber) {
    std::optional<UpdateItem> best;
    for (const auto& item : items) {
        // The running build itself is skipped along with older ones, so it is never offered again.
        if (compareVersions(item.version, buildNumber) <= 0) {
            continue;
        }
        // The strict comparison keeps the first of equal versions: for build 41, a feed with 42,
        // 43 and another 43 gives the first 43.
        if (!best || compareVersions(item.version, best->version) > 0) {
            best = item;
        }
    }
    return best;
}

} // namespace korvane
