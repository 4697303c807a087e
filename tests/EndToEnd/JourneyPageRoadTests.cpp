// The journey page over the local service, on the real network stack: a journey made with its days
// through the form's inputs shows them in its hero as the service keeps them, light and dark.
#include "EndToEndTesting.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/Journeys/JourneyDraft.h"
#include "KorvaneApp/JourneysScreen/JourneyPage.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Appearance.h"
#include "UI/Label.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QString>

using namespace korvane;
using namespace korvane::endtoend;

namespace {

// The fixture signs in to a seeded service, and its test creates a journey through the client,
// adds the library's first photos and opens the page on it. The test loop and Qt's event queue
// have to advance together, so each wait pumps Qt from inside its condition. The days are checked
// first, then the pictures are awaited and the page is saved in both appearances.
struct JourneyPageRoadTest : RunFixture {
    void SetUp() override {
        RunFixture::SetUp();
        // A skip in the base SetUp returns only from that function; going on would reach serve()
        // with no environment set.
        if (IsSkipped()) {
            return;
        }
        // Replaces the base fixture's service and points the variables at the new one, so it comes
        // before start() builds the runtime.
        serve({.seeded = true});
        start();
        signIn();
        Brand::registerFonts(std::string(KORVANE_SOURCE_ROOT) + "/resources/fonts");
    }
    void TearDown() override {
        Appearance::setApplication(std::nullopt);
        RunFixture::TearDown();
    }
};

TEST_F(JourneyPageRoadTest, TheHeroShowsTheDaysTheJourneyWasMadeWith) {
    auto client = std::make_shared<NetworkJourneyClient>(runtime->network());
    const auto photos = loop.run(client->libraryPhotos(1, 24), 20s);
    // With no photos, the later checks on grid size and tiles would pass without showing anything.
    ASSERT_FALSE(photos.items.empty());
    const auto auckland = Text::TimeZone::named("Pacific/Auckland");
    ASSERT_TRUE(auckland);
    JourneyDraft draft = JourneyDraft::blank();
    draft.name = "Wellington";
    draft.timeZone = auckland->identifier();
    // Auckland is 13 hours ahead of UTC in March, so this midnight is 11:00 on 8 March in UTC:
    // text formatted in the wrong zone would name a different day.
    draft.dateFrom = auckland->startOfDay(2024, 3, 9);
    draft.dateTo = auckland->startOfDay(2024, 3, 12);
    const std::int64_t trip = loop.run(client->createJourney(draft.createInput()), 20s);
    std::vector<std::int64_t> ids;
    for (const auto& photo : photos.items) {
        ids.push_back(photo.id);
    }
    loop.run(client->addPhotos(trip, ids), 20s);

    JourneyPage page(trip, client, {}, [](bool) {});
    page.resize(1100, 760);
    page.show();
    ASSERT_TRUE(loop.runUntil(
        [&] {
            QCoreApplication::processEvents();
            return page.model()->hero() && page.model()->data() && page.grid()->items().size() == ids.size();
        },
        20s));
    // The days as the form wrote them, in the journey's own zone, whatever the computer's.
    const auto days =
        journeyDateRangeText(draft.dateFrom, draft.dateTo, draft.timeZone, Text::Locale::current());
    ASSERT_TRUE(days);
    // The comparison ignores case, so the eyebrow may be set in capitals; -1 means the text was
    // not found.
    EXPECT_NE(QString::fromStdString(page.hero()->eyebrow()->text())
                  .indexOf(QString::fromStdString(*days), 0, Qt::CaseInsensitive),
              -1)
        << page.hero()->eyebrow()->text() << " lacks " << *days;

    // Pictures of the page as the service answered it, once its cover and thumbnails have arrived
    // and faded in.
    const auto shown = [](const RemoteImageView* view) {
        return view->hasImage() && !view->placeholderVisible();
    };
    EXPECT_TRUE(loop.runUntil(
        [&] {
            QCoreApplication::processEvents();
            // A tile that does not exist yet counts as not ready, just like one still showing its
            // placeholder.
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (JourneyMediaTileView* tile = page.grid()->tileAt(int(i));
                    !tile || !shown(tile->image())) {
                    return false;
                }
            }
            return shown(page.hero()->cover());
        },
        20s));
    for (auto [appearance, name] : {std::pair{AppearanceName::light, "journey-page-dates-light"},
                                    std::pair{AppearanceName::dark, "journey-page-dates-dark"}}) {
        Appearance::set(&page, appearance);
        page.setPalette(applicationPalette(appearance));
        // Lets Qt deliver what the new appearance and palette posted before the page is grabbed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(page.grab().save(QString::fromStdString(std::string(name) + ".png"))) << name;
    }
    Appearance::set(&page, std::nullopt);
    expectNothingUnexpected();
}

} // namespace
