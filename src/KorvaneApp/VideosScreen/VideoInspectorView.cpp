/*
 * Builds the inspector's widgets from the blocks, facts and rows that the rules work out. show()
 * passes the content to the base column, and build() then walks the block list, reading content_
 * and adding one view per block. The poster box and its play button are made once and reused,
 * while the other blocks are made anew on each build. Clicks go through the view's public methods,
 * which take the id or summary from content_ and raise the matching event. The controller at the
 * end holds a browser-mode view and deletes it only if it never got a parent.
 */
#include "KorvaneApp/VideosScreen/VideoInspectorView.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/LibraryScreen/InspectorBlocks.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/SymbolImage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace korvane {

namespace {

struct VideoInspectorColors {
    DynamicColor main;
    DynamicColor quiet;
    DynamicColor card;
    DynamicColor link;
};

// The player's set is a single white at three strengths, full for text and links, 60% for quiet
// text and 6% for the card, to suit the dark stage beside it. The browser's set comes from Brand.
VideoInspectorColors colorsFor(VideoInspectorMode mode) {
    if (mode == VideoInspectorMode::player) {
        const DynamicColor white{QColor(255, 255, 255)};
        return {white, white.withAlpha(0.6), white.withAlpha(0.06), white};
    }
    return {Brand::textPrimary(), Brand::textSecondary(), Brand::surfaceMuted(),
            Brand::dynamicColor(0x433FBF, 0xC4C3FF)};
}

// The poster with the play button centred on it, 16:9 at any width.
class PosterBox : public QWidget {
public:
    // Both widgets arrive without a parent and become children here, so the box deletes them with
    // itself. The button is adopted second, which stacks it above the poster; in the other order
    // the picture would cover it.
    PosterBox(RemoteImageView* poster, QWidget* button)
        : poster_(poster)
        , button_(button) {
        poster_->setParent(this);
        button_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Layouts ask for a height by width only when the size policy says so; the override of
        // hasHeightForWidth() covers the widget itself.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // 0.5625 is 9/16: the hinted width of 284 gives 159.75, rounded to 160.
    int heightForWidth(int width) const override { return static_cast<int>(std::lround(width * 0.5625)); }
    QSize sizeHint() const override { return {284, heightForWidth(284)}; }

protected:
    // No layout manages the two children, so they are placed by hand on each resize. The poster
    // fills the box and the button keeps its hinted size: in a 284 by 160 box, a 36 by 36 button
    // would land at 124, 62.
    void resizeEvent(QResizeEvent*) override {
        poster_->setGeometry(rect());
        const QSize button = button_->sizeHint();
        button_->setGeometry(
            QRect(QPoint((width() - button.width()) / 2, (height() - button.height()) / 2), button));
    }

private:
    RemoteImageView* poster_;
    QWidget* button_;
};

} // namespace

VideoInspectorView::VideoInspectorView(Mode mode, QWidget* parent, RemoteImagePipeline& pipeline)
    : InspectorColumn(videoInspectorEmptyTitle, videoInspectorEmptyMessage, parent)
    , mode_(mode)
    , poster_(new RemoteImageView(nullptr, pipeline))
    , playButton_(new StageRoundButton("play.fill", "Play")) {
    GuiThread::assertIsolated();
    poster_->setCornerRadius(10);
    // The card colour also fills the poster while it has no picture, so the empty area matches the
    // facts card of the same mode.
    poster_->setEmptyColor(colorsFor(mode).card);
    poster_->setAccessibleName({});
    AccessibilityTraits hidden;
    hidden.element = false;
    Accessibility::setTraits(poster_, hidden);
    playButton_->setToolTip(QStringLiteral("Play (Space)"));
    QObject::connect(playButton_, &QPushButton::clicked, this, [this] { play(); });
    posterBox_ = new PosterBox(poster_, playButton_);
    // The box belongs to the view from the start and stays hidden until a build places it. In
    // player mode the block list has no poster, so build() never does. keptViews() names it as the
    // view to keep across rebuilds; deleting it there would leave poster_ and playButton_
    // dangling.
    posterBox_->setParent(this);
    posterBox_->hide();
}

VideoInspectorView::~VideoInspectorView() = default;

// Having this overload hides the inherited show() by C++ name lookup, which is why the class
// brings QWidget::show back with a using declaration.
void VideoInspectorView::show(std::optional<Content> content) {
    GuiThread::assertIsolated();
    present(std::move(content));
}

// Needs a content, since content_ is dereferenced without a test; the same holds for the other
// block builders below.
QWidget* VideoInspectorView::factsCard() {
    const VideoInspectorColors colors = colorsFor(mode_);
    const InspectorFactStyle style{mode_ == Mode::player ? 15.0 : 13.0, colors.main, colors.quiet};
    std::vector<QWidget*> tiles;
    for (const auto& fact : videoInspectorFacts(*content_, Text::Locale::current())) {
        tiles.push_back(inspectorFactTile(fact.label, fact.value, style));
    }
    // Two rows of two, relying on the rules returning exactly four facts in a fixed order: Length
    // and Size above, Resolution and Frame rate below.
    return inspectorFactsCard({{tiles[0], tiles[1]}, {tiles[2], tiles[3]}}, 12, colors.card);
}

QWidget* VideoInspectorView::detailsSection() {
    const VideoInspectorColors colors = colorsFor(mode_);
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The zone and locale are read at build time and turned into text at once, so a later change
    // of either shows only after the next rebuild.
    for (const auto& row :
         videoInspectorRows(*content_, mode_, Text::TimeZone::current(), Text::Locale::current())) {
        std::vector<QWidget*> values;
        if (row.kind == VideoInspectorRow::Kind::journeys) {
            // Every journey gets its own button, and all of them stand under the one row name.
            // Three journeys make one row with three values.
            for (const auto& link : row.journeys) {
                auto* button = new JourneyLinkButton(link.id, link.name, colors.link);
                // The button is the sender, so the connection ends with it and the captured
                // pointer is not used after a rebuild has deleted it.
                QObject::connect(button, &QPushButton::clicked, this,
                                 [this, button] { openJourney(button->journeyID()); });
                values.push_back(button);
            }
        } else {
            values.push_back(
                inspectorValueLabel(row.value, row.kind == VideoInspectorRow::Kind::mono, colors.main));
        }
        addInspectorRow(*column, row.name, 68, colors.quiet, values);
    }
    return inspectorSection("Details", std::nullopt, {box}, colors.quiet);
}

QWidget* VideoInspectorView::errorBlock() {
    auto* again = new PillButton("Try Again", "arrow.clockwise");
    QObject::connect(again, &QAbstractButton::clicked, this, [this] { retry(); });
    // The error can be dereferenced because the block list holds an error block only when one is
    // set.
    return inspectorFailureBlock(*content_->error, colorsFor(mode_).quiet, again);
}

QWidget* VideoInspectorView::actionRow() {
    auto* box = new QWidget();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* ask = new PillButton("Ask Tobrin", "sparkles");
    ask->setObjectName(QStringLiteral("askTobrin"));
    ask->setToolTip(QStringLiteral("Ask Tobrin about this video (Ctrl+J)"));
    QObject::connect(ask, &QAbstractButton::clicked, this, [this] { askTobrin(); });
    // Drawn as what cannot be undone.
    auto* remove = new PillButton("Delete…", std::nullopt, PillButton::Tone::destructive);
    remove->setObjectName(QStringLiteral("delete"));
    // The visible text is the same for any video, so the accessible name adds the title to say
    // which one would go.
    remove->setAccessibleName(QString::fromStdString("Delete " + content_->video.title));
    QObject::connect(remove, &QAbstractButton::clicked, this, [this] { deleteVideo(); });
    row->addWidget(ask, 0, Qt::AlignVCenter);
    row->addWidget(remove, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

// Runs with a content in place. The order on screen is the order of the block list, so a change of
// order belongs in the rules. The switch has no default: a new block kind needs its own case here,
// or addBlock() would be handed a null view.
void VideoInspectorView::build() {
    const VideoInspectorColors colors = colorsFor(mode_);
    const Content& content = *content_;
    for (const VideoInspectorBlock kind : videoInspectorBlocks(content, mode_)) {
        QWidget* view = nullptr;
        switch (kind) {
        case VideoInspectorBlock::poster: {
            // The poster outlives the build, so its source and the play button's visibility are
            // set on every pass. A video without a thumbnail passes an empty source, rather than
            // leaving the previous video's picture address in place.
            std::optional<RemoteImageSource> source;
            if (content.video.thumbnailUrl) {
                source = RemoteImageSource{remoteImageAddress(content.video.thumbnailUrl), std::nullopt, 0,
                                           16.0 / 9.0};
            }
            poster_->setSource(source);
            playButton_->setVisible(videoInspectorShowsPlay(content.video));
            view = posterBox_;
            break;
        }
        case VideoInspectorBlock::title:
            view = inspectorTitleBlock(content.video.displayTitle(),
                                       content.video.fileSummary(Text::Locale::current()), colors.main,
                                       colors.quiet);
            break;
        case VideoInspectorBlock::facts:
            view = factsCard();
            break;
        case VideoInspectorBlock::details:
            view = detailsSection();
            break;
        case VideoInspectorBlock::description:
            view = inspectorSection(
                "Description", std::nullopt,
                {inspectorWrappingLabel(*content.video.description, Brand::font(12.5, FontWeight::regular()),
                                        colors.main)},
                colors.quiet);
            break;
        case VideoInspectorBlock::spinner:
            view = inspectorSpinner();
            break;
        case VideoInspectorBlock::error:
            view = errorBlock();
            break;
        case VideoInspectorBlock::actions:
            view = actionRow();
            break;
        }
        addBlock(kind, view);
    }
}

// Public, so it can be called while the empty state is up; without a content nothing is raised.
// The id is read at the moment of the call, not when the button was built. The three methods below
// follow the same pattern.
void VideoInspectorView::play() {
    if (content_ && onPlay) {
        onPlay(content_->video.id);
    }
}

void VideoInspectorView::askTobrin() {
    if (content_ && onAskTobrin) {
        onAskTobrin(content_->video.id);
    }
}

void VideoInspectorView::deleteVideo() {
    if (content_ && onDelete) {
        // This event carries the whole summary, where the others carry an id. It is a reference
        // into content_, so a listener that needs it after another content is shown has to copy
        // it.
        onDelete(content_->video);
    }
}

void VideoInspectorView::retry() {
    if (content_ && onRetry) {
        onRetry(content_->video.id);
    }
}

// The id comes from the caller, so no content is needed here.
void VideoInspectorView::openJourney(std::int64_t journeyID) {
    if (onOpenJourney) {
        onOpenJourney(journeyID);
    }
}

// The view starts without a parent, and the controller answers for it until a host places it in
// its own widget tree.
VideosInspectorController::VideosInspectorController(RemoteImagePipeline& pipeline)
    : inspector_(new VideoInspectorView(VideoInspectorMode::browser, nullptr, pipeline)) {}

VideosInspectorController::~VideosInspectorController() {
    // The pointer is a QPointer, so it reads null if a parent has already deleted the view. A view
    // that still has a parent is left to that parent; only one that was never placed, or was taken
    // out again, is deleted here.
    if (inspector_ && !inspector_->parent()) {
        delete inspector_.data();
    }
}

} // namespace korvane
