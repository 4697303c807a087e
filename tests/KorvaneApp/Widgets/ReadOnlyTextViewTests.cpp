#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/ReadOnlyTextView.h"
#include "testing/TemporaryDirectory.h"

#include <QImage>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <vector>

namespace korvane {
namespace {

using korvane::testing::KitFixture;
using korvane::testing::TemporaryDirectory;

struct ReadOnlyTextViewTest : KitFixture {
    // A point inside the character at `position`.
    static QPoint pointOf(ReadOnlyTextView& view, int position) {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        return view.cursorRect(cursor).center() + QPoint(2, 0);
    }
};

TEST_F(ReadOnlyTextViewTest, AClickedLinkIsHandedOnOnlyWhenClickableAndNeverFollowed) {
    struct Case {
        const char* name;
        ReadOnlyTextView::Links links;
        bool handedOn;
    };
    const Case cases[] = {
        {"clickable", ReadOnlyTextView::Links::clickable, true},
        {"inert", ReadOnlyTextView::Links::inert, false},
    };
    showActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadOnlyTextView view(c.links, &window);
        view.setGeometry(0, 0, 360, 60);
        view.setHtml(QStringLiteral("Read <a href=\"https://example.invalid/page\">the page</a> today"));
        view.show();
        std::vector<QUrl> clicked;
        QObject::connect(&view, &QTextBrowser::anchorClicked, &view,
                         [&](const QUrl& url) { clicked.push_back(url); });
        const int link = view.toPlainText().indexOf(QStringLiteral("page"));
        // A click beside the link is only text.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOf(view, 1));
        EXPECT_TRUE(clicked.empty());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOf(view, link + 1));
        if (c.handedOn) {
            ASSERT_EQ(clicked.size(), 1u);
            EXPECT_EQ(clicked.front(), QUrl(QStringLiteral("https://example.invalid/page")));
        } else {
            EXPECT_TRUE(clicked.empty());
        }
        // The view stays on its own text: the link's address is never opened in it.
        EXPECT_TRUE(view.source().isEmpty());
        EXPECT_EQ(view.toPlainText(), QStringLiteral("Read the page today"));
    }
}

TEST_F(ReadOnlyTextViewTest, APictureTheTextNamesIsNeverLoaded) {
    TemporaryDirectory folder;
    const std::string path = folder / "named.png";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    for (const auto links : {ReadOnlyTextView::Links::clickable, ReadOnlyTextView::Links::inert}) {
        ReadOnlyTextView view(links, &window);
        view.setHtml(QStringLiteral("<p>Before <img src=\"%1\"> after</p>").arg(url.toString()));
        view.resize(200, 40);
        view.grab();
        // Neither the view nor its document reads the file: what the document holds for the
        // address is no picture and none of the file's bytes.
        const QVariant held = view.document()->resource(QTextDocument::ImageResource, url);
        EXPECT_TRUE(held.value<QImage>().isNull());
        EXPECT_TRUE(held.toByteArray().isEmpty());
    }
}

} // namespace
} // namespace korvane
