/*
 * Lays the assistant's cards out on a gallery page per test and photographs it in the light and
 * the dark appearance. Each test fills plain value structs, hands them to card views and adds
 * those to the page's column, which then owns them. The page gets its final size before the shared
 * helper shows it, because the grabs depend on that layout. Checks are few: the pictures save, the
 * two appearances differ, and a generated picture keeps its proportions.
 */
#include "KorvaneApp/AssistantScreen/TobrinCardsTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinEntityViews.h"
#include "KorvaneApp/AssistantScreen/TobrinInteractiveViews.h"
#include "KorvaneApp/AssistantScreen/TobrinUserMessageCards.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

using namespace korvane;
using namespace korvane::chatsession;
using korvane::testing::json;

namespace {

struct TobrinCardsGallery : korvane::testing::TobrinCardsSession {
    void SetUp() override {
        // The base goes first, since it points the host at the session. The fonts follow before
        // any card exists, so text is measured with them from the first layout.
        TobrinCardsSession::SetUp();
        Brand::registerFonts(korvane::testing::brandFontsFolder());
    }

    // Shoots the page in light and dark; the two differ.
    void shoot(QWidget* page, const std::string& name) {
        page->show();
        QApplication::setActiveWindow(page);
        loop.runUntilIdle();
        QCoreApplication::sendPostedEvents();
        QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
        QImage shots[2];
        int i = 0;
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::light, "-light.png"}, std::pair{AppearanceName::dark, "-dark.png"}}) {
            Appearance::set(page, appearance);
            // The program gives the stock controls the palette of its appearance.
            page->setPalette(applicationPalette(appearance));
            // Changing the appearance and palette posts events to the widgets; they are delivered
            // here so that the grab shows the new colours.
            QCoreApplication::sendPostedEvents();
            shots[i] = page->grab().toImage();
            const QString file = out.filePath(QString::fromStdString(name + suffix));
            // The index advances inside the check, after the save: light fills shots[0] and dark
            // shots[1]. A failed save is reported and the loop goes on to the other appearance.
            EXPECT_TRUE(shots[i++].save(file)) << file.toStdString();
        }
        EXPECT_NE(shots[0], shots[1]);
        Appearance::set(page, std::nullopt);
    }
};

TEST_F(TobrinCardsGallery, EntityAndInteractiveCardsInLightAndDark) {
    auto page = korvane::testing::makeGalleryPage(16);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());

    // One list mixes four kinds of entity, and ids repeat across kinds: the generated picture
    // shares 7 with a photo, and the place shares 1 with a photo and an album.
    std::vector<AssistantEntity> entities;
    for (int i = 1; i <= 13; ++i) {
        entities.emplace_back(korvane::testing::namedPhoto(i));
    }
    GeneratedImageEntity picture;
    picture.id = 7;
    picture.image.width = 1600;
    picture.image.height = 900;
    entities.emplace_back(picture);
    PlaceEntity place;
    place.id = 1;
    place.city = "Lisbon";
    place.country = "Portugal";
    place.photoCount = 12;
    entities.emplace_back(place);
    for (int i = 1; i <= 5; ++i) {
        AlbumEntity album;
        album.id = i;
        album.name = "Coast trip " + std::to_string(i);
        album.owned = true;
        album.photoCount = 10 * i;
        entities.emplace_back(album);
    }
    auto* entitiesView = new TobrinEntitiesView(&host);
    entitiesView->setEntities(entities);
    layout->addWidget(entitiesView);

    AssistantToolPart ask;
    ask.toolName = "askQuestions";
    ask.toolCallId = "ask-1";
    ask.state = AssistantToolState::Case::inputAvailable;
    ask.input = json(R"({"questions":[
        {"id":"light","question":"Which light do you prefer?","kind":"single","options":["Dawn","Dusk"]},
        {"id":"note","question":"Anything else?","kind":"text"}]})");
    auto* questions = new TobrinQuestionsView(&host);
    questions->setBlock({TobrinReplyBlock::Questions{"q", ask}});
    layout->addWidget(questions);

    AssistantToolPart preparing = ask;
    preparing.toolCallId = "ask-2";
    preparing.state = AssistantToolState::Case::inputStreaming;
    // The copy brought the finished questions along. Clearing them leaves a call whose input is
    // still streaming, so this view has no question to draw yet.
    preparing.input.reset();
    auto* waiting = new TobrinQuestionsView(&host);
    waiting->setBlock({TobrinReplyBlock::Questions{"p", preparing}});
    layout->addWidget(waiting);

    // This plays a whole turn in the session and returns the call it ended with, so the session
    // holds the reply before the choice view is built over the same call.
    const AssistantToolPart choose = offerChoice("Which photo should lead the journey?");
    auto* choice = new TobrinChoiceView(&host);
    choice->setBlock({TobrinReplyBlock::Choice{"c", choose}});
    layout->addWidget(choice);
    layout->addStretch(1);

    page->resize(820, 1900);
    shoot(page.get(), "tobrin-cards");
    // Index 1 is the generated picture, so the thirteen photos ahead of it have to share one
    // arranged view. Its height is 360 × 900 / 1600 = 202.5, rounded up to 203.
    auto* made = entitiesView->arrangedSubviews()[1];
    EXPECT_EQ(made->height(), 203) << "a 1600 × 900 picture 360 wide";
}

TEST_F(TobrinCardsGallery, UserMessageCardsInLightAndDark) {
    auto page = korvane::testing::makeGalleryPage(16);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    PhotoCardDetails one;
    one.id = 42;
    one.filename = "DSCF4242.RAF";
    one.displayName = "Ridge at dawn";
    one.cameraMake = "Fujifilm";
    one.cameraModel = "X100V";
    one.lensModel = "23mm F2";
    one.focalLength = 23;
    one.aperture = 2.8;
    one.exposureTime = "1/250";
    one.iso = 200;
    one.rate = 3;
    one.city = "Lisbon";
    one.capturedAt = 1'700'000'000;
    one.width = 6000;
    one.height = 4000;
    one.sizeBytes = 25'000'000;
    layout->addWidget(new TobrinPhotoCardView(one, &host), 0, Qt::AlignLeft);
    // A copy keeps the camera details, so the two list entries differ just in id, display name and
    // file name.
    PhotoCardDetails two = one;
    two.id = 43;
    two.displayName = "Harbour";
    two.filename = "DSCF4243.JPG";
    layout->addWidget(new TobrinPhotoListView({one, two}, &host), 0, Qt::AlignLeft);
    layout->addWidget(new TobrinUploadCardView(AssistantFilePart{"application/pdf", "u", "route-notes.pdf"}),
                      0, Qt::AlignLeft);
    // The file name is optional; this card has to draw itself from the media type alone.
    layout->addWidget(new TobrinUploadCardView(AssistantFilePart{"image/png", "u", std::nullopt}), 0,
                      Qt::AlignLeft);
    layout->addStretch(1);
    page->resize(620, 640);
    shoot(page.get(), "tobrin-user-cards");
}

} // namespace
