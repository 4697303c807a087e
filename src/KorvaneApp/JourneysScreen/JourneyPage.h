#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Journeys/JourneyDetailModel.h"
#include "KorvaneApp/Journeys/JourneySummary.h"
#include "KorvaneApp/JourneysScreen/JourneyControls.h"
#include "KorvaneApp/JourneysScreen/JourneyGridView.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "KorvaneAppCore/journeys/JourneyMediaItem.h"

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QDialog;
class QMenu;
class QPushButton;

namespace korvane {

class ImageView;
class JourneyClient;
class JourneyCreationsView;
class Label;
class PillButton;
class RemoteImageView;
enum class JourneyCreationActionKind;
struct JourneyCreationAction;

// The block at the top of a journey's page: the cover and, beside it, the eyebrow, name,
// description and the line of counts and visibility. Holds nothing but what it shows.
class JourneyHeroView : public QWidget {
public:
    explicit JourneyHeroView(QWidget* parent = nullptr);
    void configure(const std::string& title, const std::string& intro,
                   const std::optional<JourneySummary>& summary, const std::string& counts,
                   const std::optional<JourneyVisibility>& visibility);

    RemoteImageView* cover() const { return cover_; }
    ImageView* coverGlyph() const { return coverGlyph_; }
    Label* eyebrow() const { return eyebrow_; }
    Label* titleLabel() const { return title_; }
    Label* intro() const { return intro_; }
    Label* counts() const { return counts_; }
    Label* visibilityLabel() const { return visibilityLabel_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the parts out at a width and answers the height they take.
    int layoutAt(int width, bool apply) const;

    RemoteImageView* cover_;
    ImageView* coverGlyph_;
    Label* eyebrow_;
    Label* title_;
    Label* intro_;
    Label* counts_;
    QWidget* rule_;
    ImageView* visibilityIcon_;
    Label* visibilityLabel_;
};

// One cell of the journey's photo and video grid: the thumbnail (the kind's symbol while there is
// none) and, on videos with a length, the duration badge.
class JourneyMediaTileView : public JourneyPressableView {
public:
    explicit JourneyMediaTileView(QWidget* parent = nullptr);
    void configure(const JourneyMediaItem& item, int index);

    RemoteImageView* image() const { return image_; }
    JourneyDurationBadge* badge() const { return badge_; }
    ImageView* glyph() const { return glyph_; }

protected:
    void updateAppearance() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RemoteImageView* image_;
    JourneyDurationBadge* badge_;
    ImageView* glyph_;
};

// What the page reaches outside itself: the window's routes, the assistant, where failures go and
// the journey's public link.
struct JourneyPageHooks {
    std::function<void(ScreenRoute)> showRoute;
    // Hands the journey (its identifier as text) to a new assistant chat.
    std::function<void(std::string journeyId)> askTobrin;
    std::function<void(std::exception_ptr, std::string fallback)> report;
    // The journey's public link; none when nobody with a slug is signed in.
    std::function<std::optional<std::string>(std::int64_t journeyId)> shareLink;
    // The default browser and mail program; the desktop's URL handler when absent.
    std::function<void(std::string url)> openURL;
    // Spoken to assistive technology; the platform's announcement when absent.
    std::function<void(std::string text)> announce;
};

// The page of one open journey: hero, the owner's creations, the grid of photos and videos with
// its paging row, the empty and failure states, and the journey's commands. It follows its model
// through one observation; the screen is told through `changed` after every change it made (true:
// deleted). GUI thread only.
class JourneyPage : public QWidget, public ScreenChrome {
public:
    using Grid = JourneyGridView<JourneyMediaItem, JourneyMediaTileView>;

    JourneyPage(std::int64_t journeyId, std::shared_ptr<JourneyClient> client, JourneyPageHooks hooks,
                std::function<void(bool deleted)> changed, QWidget* parent = nullptr);

    const std::shared_ptr<JourneyDetailModel>& model() const { return model_; }
    Grid* grid() const { return grid_; }
    JourneyHeroView* hero() const { return hero_; }
    JourneyCreationsView* creations() const { return creations_; }
    JourneyMessageView* message() const { return message_; }
    Label* footerLabel() const { return footerLabel_; }
    QAbstractButton* footerRetry() const { return footerRetry_; }
    QWidget* mediaHeader() const { return mediaHeader_; }
    QWidget* loadingView() const { return loading_; }
    // The journey's commands in the window's toolbar, after the screen's way back: Ask Tobrin,
    // Share, Add Photos or Videos and More (Copy Link, Edit…, Delete…), to the owner only; those
    // that do not apply to the journey stand disabled.
    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeTitle() const override;
    std::optional<QString> chromeSubtitle() const override;
    QToolButton* askButton() const { return askButton_; }
    QToolButton* shareButton() const { return shareButton_; }
    PillButton* addButton() const { return addButton_; }
    QToolButton* moreButton() const { return moreButton_; }
    QMenu* moreMenu() const { return moreMenu_; }
    // The side insets last applied.
    int inset() const { return inset_; }

    // The page's commands, each checking for itself that it applies.
    void reload();
    void askTobrin();
    // The share menu (Copy Link, Open in Browser, Email) under `anchor`; without one, copies.
    QMenu* share(QWidget* anchor);
    void copyLink();
    void openInBrowser();
    void email();
    void addMedia();
    void editJourney();
    void deleteJourney();
    std::optional<std::string> shareLink() const;
    // A press of the creations section.
    void creationAction(const JourneyCreationAction& action);
    void createVideo();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void makeToolbarItems();
    void updateToolbarItems();
    void showMoreMenu();
    void orderKeyboard();
    void renderMessage();
    void renderFooter();
    void relayoutHeader();
    void configureTile(JourneyMediaTileView& tile, const JourneyMediaItem& item, int index);
    void confirmRemoveVideo(JourneyVideoItem video);
    void nearEnd();
    void report(std::exception_ptr error, std::string fallback);
    void announce(const std::string& text);
    void openURL(const std::string& url);
    QWidget* alertWindow() const;
    // Tells `changed_` while the page is open; a closed page's sheet finds no subscriber.
    std::shared_ptr<Event<bool>> changedWhileOpen();
    // Opens a sheet over the page's window.
    void openSheet(QDialog* sheet);
    // Starts a change to the journey that finishes whether or not the page is still open, and
    // follows it while it is: its failure or refusal is told, else the journey's list hears of it
    // (and `announcement`, if any).
    void followChange(std::function<Async<std::optional<JourneyChangeOutcome>>()> change, std::string failed,
                      std::string refusedMessage, std::string announcement);

    std::shared_ptr<JourneyDetailModel> model_;
    std::shared_ptr<JourneyClient> client_;
    JourneyPageHooks hooks_;
    std::function<void(bool)> changed_;
    Grid* grid_ = nullptr;
    QWidget* header_;
    JourneyHeroView* hero_;
    JourneyCreationsView* creations_;
    QWidget* mediaHeader_;
    JourneyMessageView* message_;
    QWidget* loading_;
    QWidget* footer_;
    Label* footerLabel_;
    QAbstractButton* footerRetry_;
    ToolbarSymbolButton* askButton_;
    ToolbarSymbolButton* shareButton_;
    PillButton* addButton_;
    ToolbarSymbolButton* moreButton_;
    QMenu* moreMenu_;
    QAction* copyLinkAction_ = nullptr;
    QAction* editAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    std::vector<ToolbarItem*> items_;
    int inset_ = -1;
    bool keyboardOrderPending_ = false;
    Task<void> loadTask_;
    Lifetime lifetime_;
};

} // namespace korvane
