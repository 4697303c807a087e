/*
 * Turns assistant references into drag data and back, and lays small widgets out in wrapping rows.
 * On the way out, `beginDrag` wraps `mimeData`, which calls `encode` for each reference; on the
 * way in, `read` hands the private type to `readRefs` and falls back to files, then to a picture.
 * What `mimeData` writes and what `readRefs` accepts must change together. The flow part rests on
 * the pure function `place`: both the height asked of the layout and the frames it sets come from
 * it, so they agree for a given width.
 */
#include "KorvaneApp/AssistantScreen/TobrinDrag.h"

#include "Concurrency/GuiThread.h"
#include "Imaging/Bitmap.h"
#include "Imaging/ImageSource.h"
#include "KorvaneCore/json/JSONValue.h"
#include "UI/InAppText.h"

#include <QBuffer>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPixmap>
#include <QUrl>
#include <algorithm>
#include <exception>

namespace korvane {

namespace {

const QString pngType = QStringLiteral("image/png");
const QString tiffType = QStringLiteral("image/tiff");

// Members written in the order given, each a value already in JSON.
class OrderedObject {
public:
    // The brace is opened by the first member and closed only by `finished`: put("id", "7") leaves
    // {"id":"7" and a second member adds a comma before its key.
    template <class T> void put(const char* key, const T& value) {
        text_ += text_.empty() ? "{" : ",";
        text_ += JSONValue(std::string(key)).compactJSONString();
        text_ += ":";
        text_ += JSONValue(value).compactJSONString();
    }
    // For a value that is JSON text already; `put` would quote a nested object as a string.
    void putRaw(const char* key, const std::string& json) {
        text_ += text_.empty() ? "{" : ",";
        text_ += JSONValue(std::string(key)).compactJSONString() + ":" + json;
    }
    std::string finished() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

std::string encodeImage(const AssistantEntityImage& image) {
    OrderedObject members;
    members.put("url", image.url);
    // Presence is tested, not the value: a width of 0 is still written.
    if (image.width) {
        members.put("width", *image.width);
    }
    if (image.height) {
        members.put("height", *image.height);
    }
    if (image.blurhash) {
        members.put("blurhash", *image.blurhash);
    }
    if (image.rotation) {
        members.put("rotation", *image.rotation);
    }
    return members.finished();
}

// Turns a failed decode into an empty result, so that one bad item in a list doesn't cost the
// others.
std::optional<AssistantContextRefData> decodeRef(const JSONValue& value) {
    try {
        return value.decode<AssistantContextRefData>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

const QString& TobrinDrag::pasteboardType() {
    static const QString type = QStringLiteral("app.korvane.desktop.tobrin-ref");
    return type;
}

const QStringList& TobrinDrag::acceptedTypes() {
    static const QStringList types{pasteboardType(), QStringLiteral("text/uri-list"), pngType, tiffType};
    return types;
}

std::string TobrinDrag::encode(const AssistantContextRefData& ref) {
    OrderedObject members;
    members.put("kind", std::string(rawValue(ref.kind)));
    members.put("id", ref.id);
    members.put("label", ref.label);
    if (ref.thumbnail) {
        // `encodeImage` returns a whole object, so it goes in raw.
        members.putRaw("thumbnail", encodeImage(*ref.thumbnail));
    }
    return members.finished();
}

// The caller owns the result. It is never null: without references it is an empty object with no
// formats.
QMimeData* TobrinDrag::mimeData(const std::vector<AssistantContextRefData>& refs) {
    GuiThread::assertIsolated();
    auto* data = new QMimeData;
    std::string json;
    std::string labels;
    for (const auto& ref : refs) {
        // An encoded reference is at least "{}", so `json` is empty only before the first one and
        // the comma falls just between items.
        json += json.empty() ? "" : ",";
        json += encode(ref);
        labels += labels.empty() ? "" : ", ";
        labels += ref.label;
    }
    if (refs.size() == 1) {
        data->setData(pasteboardType(), QByteArray::fromStdString(json));
    } else if (!refs.empty()) {
        data->setData(pasteboardType(), QByteArray::fromStdString("[" + json + "]"));
    }
    if (!refs.empty()) {
        InAppText::set(*data, QString::fromStdString(labels));
    }
    return data;
}

Qt::DropAction TobrinDrag::beginDrag(const AssistantContextRefData& ref, QWidget* from) {
    GuiThread::assertIsolated();
    if (!from) {
        return Qt::IgnoreAction;
    }
    auto* drag = new QDrag(from);
    // The drag object takes ownership of the mime data.
    drag->setMimeData(mimeData({ref}));
    // A drag without a picture of its view still starts.
    const QPixmap snapshot = from->grab();
    if (!snapshot.isNull()) {
        drag->setPixmap(snapshot);
        // The pointer's place inside the view, so the picture doesn't jump when the drag starts: a
        // view at (100, 50) grabbed at (130, 60) gets the hot spot (30, 10).
        drag->setHotSpot(from->mapFromGlobal(QCursor::pos()));
    }
    return drag->exec(Qt::CopyAction, Qt::CopyAction);
}

std::vector<AssistantContextRefData> TobrinDrag::readRefs(const QByteArray& json) {
    std::vector<AssistantContextRefData> refs;
    const auto value = JSONValue::fromJSONString(std::string_view(json.constData(), json.size()));
    if (!value) {
        return refs;
    }
    // A list and a lone object are both read, matching the two forms `mimeData` writes. Order is
    // kept; text that isn't JSON gives no references.
    if (const auto* list = value->arrayValue()) {
        for (const auto& item : *list) {
            if (auto ref = decodeRef(item)) {
                refs.push_back(std::move(*ref));
            }
        }
    } else if (auto ref = decodeRef(*value)) {
        refs.push_back(std::move(*ref));
    }
    return refs;
}

bool TobrinDrag::isImageOrPDF(const QString& path) {
    static const QMimeDatabase database;
    // Matches by extension alone, so the file is neither opened nor required to exist.
    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // An unknown extension yields the database's default type, which says nothing about the
    // content and is refused.
    if (!type.isValid() || type.isDefault()) {
        return false;
    }
    const auto isImage = [](const QString& name) { return name.startsWith(QStringLiteral("image/")); };
    // The ancestors are checked too, for formats whose own name lies outside "image/" but which
    // derive from one inside it.
    if (isImage(type.name()) || std::ranges::any_of(type.allAncestors(), isImage)) {
        return true;
    }
    return type.inherits(QStringLiteral("application/pdf"));
}

std::optional<std::string> TobrinDrag::pngOfTIFF(const QByteArray& tiff) {
    const QImage image = QImage::fromData(tiff, "TIFF");
    if (!image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A failed save doesn't end the method: it goes on to the platform's decoder below, as
        // does data Qt can't read.
        if (image.save(&buffer, "PNG")) {
            return png.toStdString();
        }
    }
    // Qt here often has no TIFF reader: the platform's imaging reads it.
    const auto bitmap = ImageSource::decode(std::string_view(tiff.constData(), tiff.size()));
    if (!bitmap) {
        return std::nullopt;
    }
    return ImageSource::pngData(*bitmap);
}

TobrinDropPayload TobrinDrag::read(const QMimeData& data) {
    GuiThread::assertIsolated();
    TobrinDropPayload payload;
    if (data.hasFormat(pasteboardType())) {
        // Having the format isn't enough to win: if nothing in it decodes, `refs` stays empty and
        // files and pictures still get their turn.
        payload.refs = readRefs(data.data(pasteboardType()));
    }
    for (const QUrl& url : data.urls()) {
        // Web addresses and local files of other kinds are dropped here. A text file beside PNG
        // data therefore still ends in the picture branch.
        if (url.isLocalFile() && isImageOrPDF(url.toLocalFile())) {
            payload.files.push_back(url.toString(QUrl::FullyEncoded).toStdString());
        }
    }
    if (!payload.refs.empty() || !payload.files.empty()) {
        return payload;
    }
    // PNG is preferred as it needs no conversion; TIFF is looked at only when no PNG is offered.
    if (data.hasFormat(pngType)) {
        payload.pictures.push_back(data.data(pngType).toStdString());
    } else if (data.hasFormat(tiffType)) {
        if (auto png = pngOfTIFF(data.data(tiffType))) {
            payload.pictures.push_back(std::move(*png));
        }
    }
    return payload;
}

// The flow.

std::vector<QRect> TobrinFlowLayout::place(const std::vector<Item>& items, int width, int spacing) {
    // Example with width 100 and spacing 6: items of 40x20, 50x30 and 30x10 go to (0, 0), (46, 0)
    // and, since 102 + 30 passes 100, to (0, 36), below the tallest item of the first row.
    // `heightOf` then gives 46.
    std::vector<QRect> frames;
    frames.reserve(items.size());
    // At least 1, so a layout without width yet doesn't produce frames of zero or negative width.
    const int rowWidth = std::max(width, 1);
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const auto& item : items) {
        const int w = std::min(rowWidth, item.size.width());
        int h = item.size.height();
        // The height is asked again only for an item that was narrowed; others keep the one from
        // their size hint.
        if (w < item.size.width() && item.heightFor) {
            h = item.heightFor(w).value_or(h);
        }
        // The first item of a row never wraps, otherwise an item as wide as the row could leave an
        // empty row above it.
        if (x > 0 && x + w > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        frames.emplace_back(x, y, w, h);
        rowHeight = std::max(rowHeight, h);
        x += w + spacing;
    }
    return frames;
}

int TobrinFlowLayout::heightOf(const std::vector<QRect>& frames) {
    int bottom = 0;
    for (const auto& frame : frames) {
        bottom = std::max(bottom, frame.y() + frame.height());
    }
    return bottom;
}

TobrinFlowLayout::TobrinFlowLayout(QWidget* parent)
    : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

TobrinFlowLayout::~TobrinFlowLayout() {
    // The layout owns its items but not the widgets in them, which stay with their parent.
    // `takeAt` answers null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void TobrinFlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* TobrinFlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* TobrinFlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int TobrinFlowLayout::count() const {
    return int(items_.size());
}

void TobrinFlowLayout::setSpacing(int spacing) {
    spacing_ = spacing;
    invalidate();
}

std::vector<TobrinFlowLayout::Item> TobrinFlowLayout::measuredItems() const {
    std::vector<Item> measured;
    for (QLayoutItem* item : items_) {
        // Hidden widgets count as empty, so they take no place and leave no gap. `setGeometry`
        // must skip the same items.
        if (item->isEmpty()) {
            continue;
        }
        Item entry{item->sizeHint()};
        if (item->hasHeightForWidth()) {
            // Holds a bare pointer to the item, so the measured list is for use at once, not for
            // keeping.
            entry.heightFor = [item](int width) { return std::optional<int>(item->heightForWidth(width)); };
        }
        measured.push_back(std::move(entry));
    }
    return measured;
}

int TobrinFlowLayout::heightForWidth(int width) const {
    return heightOf(place(measuredItems(), width, spacing_));
}

QSize TobrinFlowLayout::sizeHint() const {
    return {unsizedWidth, heightForWidth(unsizedWidth)};
}

QSize TobrinFlowLayout::minimumSize() const {
    // Puts no lower bound on the width, leaving it to `place` to narrow and wrap the items.
    return {0, 0};
}

void TobrinFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto frames = place(measuredItems(), rect.width(), spacing_);
    // Counts only items that aren't empty, since `frames` has no entry for the skipped ones; the
    // list index would shift every frame after a hidden item.
    std::size_t next = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        item->setGeometry(frames[next++].translated(rect.topLeft()));
    }
}

TobrinFlowView::TobrinFlowView(QWidget* parent)
    : QWidget(parent)
    , layout_(new TobrinFlowLayout(this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TobrinFlowView::setItems(const std::vector<QWidget*>& views) {
    for (QWidget* shown : items()) {
        if (std::ranges::find(views, shown) == views.end()) {
            layout_->removeWidget(shown);
            shown->hide();
            // The view gives up ownership here; the widget was hidden first because one without a
            // parent is a window of its own.
            shown->setParent(nullptr);
        }
    }
    // Empties the layout so that the loop below can add everything in the new order. Deleting an
    // item leaves its widget alive.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item;
    }
    for (QWidget* view : views) {
        if (view->parentWidget() != this) {
            view->setParent(this);
        }
        layout_->addWidget(view);
        // Changing a widget's parent hides it, so a new one has to be shown explicitly.
        view->show();
    }
    layout_->invalidate();
    updateGeometry();
}

std::vector<QWidget*> TobrinFlowView::items() const {
    std::vector<QWidget*> views;
    for (int i = 0; i < layout_->count(); ++i) {
        if (QWidget* view = layout_->itemAt(i)->widget()) {
            views.push_back(view);
        }
    }
    return views;
}

} // namespace korvane
