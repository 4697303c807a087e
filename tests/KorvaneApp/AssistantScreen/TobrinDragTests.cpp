/*
 * Tests how references to the assistant's entities travel by drag and clipboard, and how the chips
 * that show them are laid out. A reference is encoded to JSON, packed into a QMimeData under a
 * private type beside its label, read back, and dropped on real text fields. Reading also covers
 * what other programs offer: file URLs, PNG data and TIFF data, with references and files taking
 * precedence over pictures. The last tests check the wrapping arithmetic on plain rectangles, then
 * the widget that applies it to chips, which also saves pictures of itself in both appearances.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/AssistantScreen/TobrinDrag.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "UI/Appearance.h"
#include "UI/InAppText.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The member order matters: the executor holds on to the loop, so the loop has to be built before
// it and destroyed after it. Each test gets its own pair.
struct TobrinDragTest : KitFixture {
    TestLoop loop;
    ScopedMainExecutor main{loop};
};

// The fullest reference the tests use: every thumbnail field is set, and the curly quotes in the
// label make any slip in UTF-8 handling show up in the comparisons.
AssistantContextRefData beach() {
    return {AssistantEntityKind::photo, 42, "Beach “sunset”",
            AssistantEntityImage{"https://img.example/t/42.jpg", 1024.0, 768.0, "LEHV6nWB2yk8", 90}};
}

// A 2 × 1 uncompressed RGB TIFF: a red pixel, then a blue one.
QByteArray tiffOfTwoPixels() {
    // The explicit length keeps the zero byte that ends the four-byte signature; without it the
    // array would stop after the asterisk and every offset below would be one too large.
    QByteArray bytes("II*\0", 4);
    // The signature's "II" announces little-endian numbers, so both writers put the lowest byte
    // first whatever the machine's own order is.
    auto u16 = [&](quint16 v) { bytes.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i) {
            bytes.append(char((v >> (8 * i)) & 0xFF));
        }
    };
    const quint32 entries = 10;
    const quint32 ifd = 8;
    // The directory starts at 8, right after the header, and takes 2 bytes of count, 10 × 12 bytes
    // of entries and 4 bytes of link, so the sample sizes start at 134. They take three 16-bit
    // numbers, which puts the pixels at 140. Adding or removing an entry below means changing the
    // count, or these offsets no longer match what is written.
    const quint32 bitsAt = ifd + 2 + entries * 12 + 4;
    const quint32 pixelsAt = bitsAt + 6;
    u32(ifd);
    u16(quint16(entries));
    // Writes one 12-byte directory entry. The last four bytes hold the value itself when it fits,
    // and a single 16-bit value (type 3) sits in the first two of them with zeros after it.
    // Anything longer is stored elsewhere and the field holds its offset, as for the three sample
    // sizes.
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag);
        u16(type);
        u32(count);
        if (type == 3 && count == 1) {
            u16(quint16(value));
            u16(0);
        } else {
            u32(value);
        }
    };
    // TIFF wants the entries in ascending order of tag, so a new one belongs at its sorted place
    // rather than at the end.
    entry(256, 3, 1, 2);        // width
    entry(257, 3, 1, 1);        // height
    entry(258, 3, 3, bitsAt);   // 8 bits per sample
    entry(259, 3, 1, 1);        // no compression
    entry(262, 3, 1, 2);        // RGB
    entry(273, 4, 1, pixelsAt); // strip offset
    entry(277, 3, 1, 3);        // samples per pixel
    entry(278, 3, 1, 1);        // rows per strip
    entry(279, 4, 1, 6);        // strip bytes
    entry(284, 3, 1, 1);        // chunky
    // A zero link says that no further directory follows. From here on the bytes have to land
    // exactly at the offsets computed above: first the sample sizes, then the six pixel bytes.
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    bytes.append(QByteArray::fromHex("ff00000000ff"));
    return bytes;
}

// Builds file URLs from the paths alone; nothing is created on disk, so the tests that use it
// depend on names and not on contents.
QList<QUrl> localFiles(const QStringList& paths) {
    QList<QUrl> urls;
    for (const auto& path : paths) {
        urls.push_back(QUrl::fromLocalFile(path));
    }
    return urls;
}

// Compares the encoding as an exact string, so a change in key order or number format fails here
// even if it still reads back. A reference without a thumbnail leaves the key out instead of
// writing null.
TEST_F(TobrinDragTest, AnEncodedReferenceIsItsJSONInTheOrderOfItsKeysBesideItsLabelForTheProgram) {
    EXPECT_EQ(
        TobrinDrag::encode(beach()),
        R"({"kind":"photo","id":42,"label":"Beach “sunset”","thumbnail":{"url":"https://img.example/t/42.jpg",)"
        R"("width":1024,"height":768,"blurhash":"LEHV6nWB2yk8","rotation":90}})");
    EXPECT_EQ(TobrinDrag::encode({AssistantEntityKind::album, 7, "Trip", std::nullopt}),
              R"({"kind":"album","id":7,"label":"Trip"})");

    // The caller owns the mime data that comes back, hence the unique_ptr. With a single reference
    // the private type carries the bare object, byte for byte what encode returns.
    std::unique_ptr<QMimeData> one(TobrinDrag::mimeData({beach()}));
    EXPECT_EQ(one->data(TobrinDrag::pasteboardType()).toStdString(), TobrinDrag::encode(beach()));
    // Beside it only the label as the program's own text: another program is offered nothing it
    // reads, as text or otherwise.
    EXPECT_EQ(one->formats(), (QStringList{TobrinDrag::pasteboardType(), InAppText::mimeType()}));
    EXPECT_EQ(QString::fromUtf8(one->data(InAppText::mimeType())), QStringLiteral("Beach “sunset”"));
    // None of the offered types contains a slash, which is what sets them apart from ordinary MIME
    // types such as text/plain.
    for (const QString& format : one->formats()) {
        EXPECT_FALSE(format.startsWith(QStringLiteral("text/"))) << format.toStdString();
        EXPECT_FALSE(format.contains(u'/')) << format.toStdString() << " is a type programs know";
    }
    EXPECT_FALSE(one->hasText());
    EXPECT_FALSE(one->hasHtml());
    EXPECT_FALSE(one->hasUrls());
    EXPECT_EQ(TobrinDrag::read(*one).refs, std::vector<AssistantContextRefData>{beach()});

    const AssistantContextRefData trip{AssistantEntityKind::album, 7, "Trip", std::nullopt};
    std::unique_ptr<QMimeData> two(TobrinDrag::mimeData({beach(), trip}));
    // Several references are written as a JSON array, while one stays a bare object, so read has
    // to cope with both shapes. The labels are joined with a comma and a space.
    EXPECT_TRUE(two->data(TobrinDrag::pasteboardType()).startsWith('['));
    EXPECT_EQ(two->formats(), (QStringList{TobrinDrag::pasteboardType(), InAppText::mimeType()}));
    EXPECT_EQ(QString::fromUtf8(two->data(InAppText::mimeType())), QStringLiteral("Beach “sunset”, Trip"));
    EXPECT_EQ(TobrinDrag::read(*two).refs, (std::vector<AssistantContextRefData>{beach(), trip}));
    // The order is part of the check. The type that carries the label is not in the list: it is
    // written for text fields, not taken as a source of references.
    EXPECT_EQ(TobrinDrag::acceptedTypes(),
              (QStringList{QStringLiteral("app.korvane.desktop.tobrin-ref"), QStringLiteral("text/uri-list"),
                           QStringLiteral("image/png"), QStringLiteral("image/tiff")}));
}

TEST_F(TobrinDragTest, ReadingSkipsItemsThatDoNotReadAndKeepsThoseWithAnUnreadableThumbnail) {
    // Seven items go in and four come out. The first has its keys in another order and a bare
    // string as thumbnail, and still reads. Ids 4 and 5 lose a thumbnail without a usable URL but
    // stay. Id 0, the unknown kind and the item with no label are dropped, each without affecting
    // its neighbours.
    const auto refs = TobrinDrag::readRefs(R"([
        {"label":"Sea","id":3,"kind":"photo","thumbnail":"https://img.example/3.jpg"},
        {"kind":"photo","id":4,"label":"No URL","thumbnail":{"width":10}},
        {"kind":"photo","id":5,"label":"Empty URL","thumbnail":{"url":""}},
        {"kind":"photo","id":0,"label":"Zero"},
        {"kind":"comet","id":6,"label":"Unknown kind"},
        {"kind":"video","id":8},
        {"kind":"video","id":9,"label":"Clip","thumbnail":null}])");
    std::vector<std::string> keys;
    for (const auto& ref : refs) {
        // The key is the kind and the id joined by a colon, so the list below checks both, as well
        // as the order of the items that remain.
        keys.push_back(ref.key());
        EXPECT_FALSE(ref.thumbnail) << ref.key();
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"photo:3", "photo:4", "photo:5", "video:9"}));
    // Input that does not parse gives an empty list, not an error the caller would have to handle.
    EXPECT_TRUE(TobrinDrag::readRefs("not json").empty());
}

TEST_F(TobrinDragTest, FilesAreKeptOnlyWhenTheirNameSaysPictureOrPDF) {
    QMimeData mixed;
    // A file that is not kept does not spoil the drop: the text file is left out and the PDF
    // beside it still arrives.
    mixed.setUrls(localFiles({"/tmp/a/report.pdf", "/tmp/a/notes.txt"}));
    const auto pdfOnly = TobrinDrag::read(mixed);
    ASSERT_EQ(pdfOnly.files.size(), 1u);
    EXPECT_TRUE(pdfOnly.files[0].ends_with("/report.pdf")) << pdfOnly.files[0];
    EXPECT_TRUE(pdfOnly.refs.empty());
    EXPECT_TRUE(pdfOnly.pictures.empty());

    QMimeData text;
    text.setUrls(localFiles({"/tmp/a/notes.txt"}));
    EXPECT_TRUE(TobrinDrag::read(text).empty());

    QMimeData pictures;
    // Of five URLs three count. The extension is matched whatever its case, as HEIC shows, and raw
    // camera files are pictures too; the name without an extension and the web address are left
    // out.
    pictures.setUrls(
        localFiles({"/tmp/a/IMG_1.HEIC", "/tmp/a/b.jpg", "/tmp/a/raw.dng", "/tmp/a/noextension"}) +
        QList<QUrl>{QUrl(QStringLiteral("https://example.com/c.jpg"))});
    EXPECT_EQ(TobrinDrag::read(pictures).files.size(), 3u) << "a web address is no file";
}

TEST_F(TobrinDragTest, ATIFFOnlyClipboardArrivesAsOnePastedPNGWithItsPixels) {
    QMimeData clipboard;
    clipboard.setData(QStringLiteral("image/tiff"), tiffOfTwoPixels());
    const auto payload = TobrinDrag::read(clipboard);
    ASSERT_EQ(payload.pictures.size(), 1u);
    // Naming the format makes the decoder accept nothing but PNG, so this proves that the TIFF was
    // converted and not merely passed on.
    const QImage image = QImage::fromData(QByteArray::fromStdString(payload.pictures[0]), "PNG");
    ASSERT_EQ(image.size(), QSize(2, 1));
    // rgb() gives the opaque color, so only the three color channels are compared. Two different
    // pixels also reveal swapped channels or a mirrored row.
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixelColor(1, 0).rgb(), QColor(Qt::blue).rgb());

    QMimeData broken;
    broken.setData(QStringLiteral("image/tiff"), "II*\0garbage");
    // A TIFF that does not decode adds no picture at all, so the payload counts as empty.
    EXPECT_TRUE(TobrinDrag::read(broken).empty());

    // PNG data is taken as it is, before TIFF.
    QMimeData both;
    both.setData(QStringLiteral("image/png"), "png bytes");
    both.setData(QStringLiteral("image/tiff"), tiffOfTwoPixels());
    // The bytes are no real PNG and still come through unchanged, which shows that PNG data is not
    // decoded on the way. Only one picture results, though two formats were offered.
    EXPECT_EQ(TobrinDrag::read(both).pictures, std::vector<std::string>{"png bytes"});
}

// A drag often offers the same thing in several forms. Once references or files have been found,
// the image data beside them is taken for another form of the same thing and ignored, so nothing
// is attached twice.
TEST_F(TobrinDragTest, AReferenceWithAPictureOrFilesLeavesThePictureOut) {
    std::unique_ptr<QMimeData> data(TobrinDrag::mimeData({beach()}));
    data->setData(QStringLiteral("image/png"), "png bytes");
    const auto payload = TobrinDrag::read(*data);
    EXPECT_EQ(payload.refs, std::vector<AssistantContextRefData>{beach()});
    EXPECT_TRUE(payload.pictures.empty());

    QMimeData file;
    file.setUrls(localFiles({"/tmp/a/b.png"}));
    file.setData(QStringLiteral("image/png"), "png bytes");
    EXPECT_TRUE(TobrinDrag::read(file).pictures.empty());
}

// A reference dropped on one of the program's own text fields, as the desktop hands the drag to the
// window, inserts its label where it lands; a field that takes no typing takes nothing.
TEST_F(TobrinDragTest, AReferenceDroppedOnTheProgramsTextFieldsInsertsItsLabel) {
    // The drag carries no plain text, and Qt's own fields take only that, so this has to run
    // before the drops for the labels to be accepted.
    InAppText::install();
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(QStringLiteral("About "));
    auto* notes = new QPlainTextEdit(QStringLiteral("Seen at"));
    auto* locked = new QLineEdit(QStringLiteral("Fixed"));
    locked->setReadOnly(true);
    layout->addWidget(field);
    layout->addWidget(notes);
    layout->addWidget(locked);
    window.resize(400, 200);
    // The drop points are computed from widget geometry, which the layout settles only once the
    // window is shown and its events have run. The native window handle exists only from then on
    // as well.
    showActive();
    QApplication::processEvents();
    ASSERT_TRUE(window.windowHandle());

    // The end of a one-line field, and a many-line field's text, past its last line.
    const auto endOf = [&](QWidget* widget) {
        return widget->mapTo(&window, QPoint(widget->width() - 4, widget->height() / 2));
    };
    std::unique_ptr<QMimeData> data(TobrinDrag::mimeData({beach()}));
    EXPECT_TRUE(dropOnWindow(window, endOf(field), *data));
    EXPECT_EQ(field->text(), QStringLiteral("About Beach “sunset”"));
    // A many-line field draws its text in a viewport inside its frame, so the point is mapped from
    // there; 4 pixels down falls on the only line. The label goes in as it is, with no space added
    // before it.
    EXPECT_TRUE(dropOnWindow(
        window, notes->viewport()->mapTo(&window, QPoint(notes->viewport()->width() - 4, 4)), *data));
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("Seen atBeach “sunset”"));
    EXPECT_FALSE(dropOnWindow(window, endOf(locked), *data));
    EXPECT_EQ(locked->text(), QStringLiteral("Fixed"));
    EXPECT_FALSE(data->hasText()) << "the drag itself keeps the text to the program";
}

// The flow.

std::vector<TobrinFlowLayout::Item> sized(std::initializer_list<QSize> sizes) {
    std::vector<TobrinFlowLayout::Item> items;
    for (const auto& size : sizes) {
        items.push_back({size});
    }
    return items;
}

TEST(TobrinFlowLayout, ItemsWrapWhenTheyDoNotFitAndAreNarrowedToTheRow) {
    // With a width of 300 and a gap of 6, the second item starts at 156 and ends at exactly 300.
    // The third would start at 306, so it wraps to 30 + 6 = 36. The last does not fit after it,
    // wraps to 36 + 10 + 6 = 52 and is cut from 500 to 300. The total height is 52 + 12 = 64.
    const auto frames = TobrinFlowLayout::place(sized({{150, 20}, {144, 30}, {40, 10}, {500, 12}}), 300, 6);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], QRect(0, 0, 150, 20));
    EXPECT_EQ(frames[1], QRect(156, 0, 144, 30)) << "ending at the right edge stays on the row";
    EXPECT_EQ(frames[2], QRect(0, 36, 40, 10)) << "6 below the taller";
    EXPECT_EQ(frames[3], QRect(0, 52, 300, 12)) << "narrowed to the row";
    EXPECT_EQ(TobrinFlowLayout::heightOf(frames), 64);
    EXPECT_EQ(TobrinFlowLayout::heightOf({}), 0);

    // The first item of a row never wraps, even wider than a zero width.
    const auto narrow = TobrinFlowLayout::place(sized({{50, 10}, {50, 10}}), 0, 6);
    // A width never falls below 1, so no frame is empty. The second item does not fit and starts
    // at 10 + 6 = 16.
    EXPECT_EQ(narrow[0], QRect(0, 0, 1, 10));
    EXPECT_EQ(narrow[1], QRect(0, 16, 1, 10));

    // A narrowed item that wraps its text takes its height for the width it gets.
    std::vector<TobrinFlowLayout::Item> wrapping{
        {QSize(400, 20), [](int width) { return std::optional(8000 / width); }}};
    // The function is asked with the final width, not the wished one: 400 is cut to 200, and 8000
    // / 200 gives a height of 40 in place of the stated 20.
    EXPECT_EQ(TobrinFlowLayout::place(wrapping, 200, 6)[0], QRect(0, 0, 200, 40));
}

TEST_F(TobrinDragTest, AFlowViewShowsExactlyTheGivenViewsAndItsHeightFollowsItsWidth) {
    auto* flow = new TobrinFlowView(&window);
    auto chip = [&](const char* text) { return new TobrinChipView(TobrinChipView::Content{.title = text}); };
    std::vector<QWidget*> chips{chip("Beach “sunset”"), chip("Trip to the coast"), chip("Lisbon"),
                                chip("Video of the waves")};
    // The chips are made without a parent; the flow takes them in here.
    flow->setItems(chips);
    EXPECT_EQ(flow->items(), chips);
    EXPECT_EQ(flow->flow().sizeHint().width(), TobrinFlowLayout::unsizedWidth);
    // At 2000 wide all four chips are expected to share one row, which makes this height the unit
    // for the narrow case. Comparing heights keeps the test independent of font metrics.
    const int oneRow = flow->heightForWidth(2000);
    EXPECT_GT(flow->heightForWidth(120), 2 * oneRow) << "narrow, every chip on a row of its own";

    // A view no longer given leaves; the others keep their order.
    flow->setItems({chips[3], chips[0]});
    EXPECT_EQ(flow->items(), (std::vector<QWidget*>{chips[3], chips[0]}));
    for (QWidget* dropped : {chips[1], chips[2]}) {
        // A dropped view is detached but not deleted, so whoever made it owns it again and has to
        // delete it.
        EXPECT_EQ(dropped->parentWidget(), nullptr);
        delete dropped;
    }

    flow->resize(260, flow->heightForWidth(260));
    flow->setItems({chips[0], chips[3], chip("Porto"), chip("Faro")});
    window.resize(400, 200);
    showActive();
    QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    for (auto [appearance, name] : {std::pair{AppearanceName::light, "tobrin-flow-light.png"},
                                    std::pair{AppearanceName::dark, "tobrin-flow-dark.png"}}) {
        Appearance::set(&window, appearance);
        QCoreApplication::sendPostedEvents();
        // The height is worked out again for each appearance, after the posted events have been
        // delivered, so the picture shows the settled state. Only the saving is asserted; the
        // pictures are compared with nothing.
        flow->resize(260, flow->heightForWidth(260));
        ASSERT_TRUE(flow->grab().toImage().save(out.filePath(QString::fromLatin1(name))));
    }
    Appearance::set(&window, std::nullopt);
}

} // namespace
