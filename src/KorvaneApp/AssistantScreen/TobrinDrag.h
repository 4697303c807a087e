#pragma once

#include "KorvaneApp/Assistant/TobrinDropDelivery.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace korvane {

// Library items travel to the composer as drag data of their own type: each reference as JSON
// (one object, a list for several), and beside it the references' labels as text only this
// program's own text fields take (`InAppText`), so a reference dropped on one of them inserts its
// label while another program is offered nothing it could take (a dragged photo's name in a text
// editor, a chat's reference in a mail). Reading drag data or the clipboard keeps references,
// image and PDF files, else one pasted picture as PNG. GUI thread only.
struct TobrinDrag {
    // The private type of a dragged reference.
    static const QString& pasteboardType();
    // What drop targets take, in order: references, file URLs, PNG, TIFF.
    static const QStringList& acceptedTypes();

    // One reference as compact JSON, its keys in the order "kind", "id", "label", "thumbnail"
    // (and "url", "width", "height", "blurhash", "rotation" inside), absent ones left out.
    static std::string encode(const AssistantContextRefData& ref);
    // The references as drag data of the private type (one JSON object for one, a list for
    // several) and their labels, joined by ", ", as the program's own text.
    static QMimeData* mimeData(const std::vector<AssistantContextRefData>& refs);
    // Drags the reference out of `from` with a picture of it; answers once the drag has ended.
    static Qt::DropAction beginDrag(const AssistantContextRefData& ref, QWidget* from);

    // What the data offers the assistant; references or files first, a picture only without them.
    static TobrinDropPayload read(const QMimeData& data);
    // The references written under the private type; an item that does not read is skipped.
    static std::vector<AssistantContextRefData> readRefs(const QByteArray& json);
    // Whether a local file's name says it is a picture or a PDF.
    static bool isImageOrPDF(const QString& path);
    // PNG bytes of TIFF data; none when it is not a readable picture.
    static std::optional<std::string> pngOfTIFF(const QByteArray& tiff);
};

// Items laid out in rows, left to right, wrapping to the next row when the next item does not
// fit; an item wider than the row is narrowed to it. Items keep their own heights and line up at
// the top of their row; `spacing` is both the gap in a row and between rows.
class TobrinFlowLayout : public QLayout {
public:
    static constexpr int defaultSpacing = 6;
    // The width asked of the items while the layout has none yet.
    static constexpr int unsizedWidth = 600;

    // The items' frames for a width, from their fitting sizes (`heightFor` gives the height of an
    // item narrowed to a width, none to keep its own).
    struct Item {
        QSize size;
        std::function<std::optional<int>(int)> heightFor{};
    };
    static std::vector<QRect> place(const std::vector<Item>& items, int width, int spacing);
    // The lowest bottom edge of the frames; 0 without any.
    static int heightOf(const std::vector<QRect>& frames);

    explicit TobrinFlowLayout(QWidget* parent = nullptr);
    ~TobrinFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    int spacing() const override { return spacing_; }
    void setSpacing(int spacing) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<Item> measuredItems() const;
    QList<QLayoutItem*> items_;
    int spacing_ = defaultSpacing;
};

// A view of chips and other small views in a flow; the caller owns the rules of what it shows.
class TobrinFlowView : public QWidget {
public:
    explicit TobrinFlowView(QWidget* parent = nullptr);

    // Shows exactly these views in this order: the others leave the view (their owner, the
    // caller, keeps or deletes them), the new ones join it.
    void setItems(const std::vector<QWidget*>& views);
    std::vector<QWidget*> items() const;
    TobrinFlowLayout& flow() { return *layout_; }

private:
    TobrinFlowLayout* layout_;
};

} // namespace korvane
