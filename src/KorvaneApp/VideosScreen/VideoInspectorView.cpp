#include "KorvaneApp/VideosScreen/VideoInspectorView.h"

#include "Concurrency/MainActor.h"
#include "KorvaneApp/LibraryScreen/InspectorBlocks.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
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
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

struct VideoInspectorColors {
    DynamicColor main;
    DynamicColor quiet;
    DynamicColor card;
    DynamicColor link;
};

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
    PosterBox(RemoteImageView* poster, QWidget* button)
        : poster_(poster)
        , button_(button) {
        poster_->setParent(this);
        button_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return static_cast<int>(std::lround(width * 0.5625)); }
    QSize sizeHint() const override { return {284, heightForWidth(284)}; }

protected:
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
    : QWidget(parent)
    , mode_(mode)
    , scrollArea_(new QScrollArea(this))
    , document_(new InspectorDocumentView())
    , stack_(new QVBoxLayout(document_))
    , poster_(new RemoteImageView(nullptr, pipeline))
    , playButton_(new StageRoundButton("play.fill", "Play")) {
    MainActor::assertIsolated();
    placeInspectorColumn(this, scrollArea_, document_, stack_);

    poster_->setCornerRadius(10);
    poster_->setEmptyColor(colorsFor(mode).card);
    poster_->setAccessibleName({});
    AccessibilityTraits hidden;
    hidden.element = false;
    Accessibility::setTraits(poster_, hidden);
    playButton_->setToolTip(QStringLiteral("Play (Space)"));
    QObject::connect(playButton_, &QPushButton::clicked, this, [this] { play(); });
    posterBox_ = new PosterBox(poster_, playButton_);
    posterBox_->setParent(this);
    posterBox_->hide();

    AccessibilityTraits traits;
    traits.role = QAccessible::Grouping;
    Accessibility::setTraits(this, traits);
    setAccessibleName(QStringLiteral("Info"));
    showEmpty();
}

VideoInspectorView::~VideoInspectorView() = default;

void VideoInspectorView::show(std::optional<Content> content) {
    MainActor::assertIsolated();
    if (content == content_ && shown_) {
        return;
    }
    const std::optional<std::int64_t> before = content_ ? std::optional(content_->video.id) : std::nullopt;
    content_ = std::move(content);
    shown_ = true;
    const int scroll = scrollArea_->verticalScrollBar()->value();
    clearColumn();
    ++builds_;
    if (!content_) {
        showEmpty();
        return;
    }
    build();
    document_->adjustSize();
    if (before && *before == content_->video.id) {
        scrollArea_->verticalScrollBar()->setValue(scroll);
    } else {
        scrollArea_->verticalScrollBar()->setValue(0);
    }
}

void VideoInspectorView::clearColumn() {
    blocks_.clear();
    blockViews_.clear();
    empty_ = nullptr;
    // The poster is made once: it leaves the column before the column goes.
    posterBox_->hide();
    posterBox_->setParent(this);
    while (QLayoutItem* item = stack_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        }
        delete item;
    }
}

void VideoInspectorView::showEmpty() {
    empty_ = new StateMessageView("info.circle", videoInspectorEmptyTitle, videoInspectorEmptyMessage);
    stack_->addSpacing(80);
    stack_->addWidget(empty_);
}

QWidget* VideoInspectorView::block(VideoInspectorBlock kind) const {
    for (const auto& [k, view] : blockViews_) {
        if (k == kind) {
            return view;
        }
    }
    return nullptr;
}

QWidget* VideoInspectorView::titleBlock() {
    const VideoInspectorColors colors = colorsFor(mode_);
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(inspectorWrappingLabel(content_->video.displayTitle(),
                                             Brand::font(15, FontWeight::semibold()), colors.main));
    column->addWidget(inspectorWrappingLabel(content_->video.fileSummary(),
                                             Brand::monoFont(11, FontWeight::regular()), colors.quiet));
    return box;
}

QWidget* VideoInspectorView::factsCard() {
    const VideoInspectorColors colors = colorsFor(mode_);
    const InspectorFactStyle style{mode_ == Mode::player ? 15.0 : 13.0, colors.main, colors.quiet};
    std::vector<QWidget*> tiles;
    for (const auto& fact : videoInspectorFacts(*content_)) {
        tiles.push_back(inspectorFactTile(fact.label, fact.value, style));
    }
    return inspectorFactsCard({{tiles[0], tiles[1]}, {tiles[2], tiles[3]}}, 12, colors.card);
}

QWidget* VideoInspectorView::detailsSection() {
    const VideoInspectorColors colors = colorsFor(mode_);
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto& row :
         videoInspectorRows(*content_, mode_, Text::TimeZone::current(), Text::Locale::current())) {
        std::vector<QWidget*> values;
        if (row.kind == VideoInspectorRow::Kind::journeys) {
            for (const auto& link : row.journeys) {
                auto* button = new JourneyLinkButton(link.id, link.name, colors.link);
                QObject::connect(button, &QPushButton::clicked, this,
                                 [this, button] { openJourney(button->journeyID()); });
                values.push_back(button);
            }
        } else {
            const Font font = row.kind == VideoInspectorRow::Kind::mono
                                  ? Brand::monoFont(11.5, FontWeight::regular())
                                  : Brand::font(12.5, FontWeight::regular());
            FittingLabel* value = inspectorWrappingLabel(row.value, font, colors.main);
            // Unlike other labels, a value is there to be copied.
            value->setSelectable(true);
            values.push_back(value);
        }
        addInspectorRow(*column, row.name, 68, colors.quiet, values);
    }
    return inspectorSection("Details", std::nullopt, {box}, colors.quiet);
}

QWidget* VideoInspectorView::errorBlock() {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(inspectorWrappingLabel(*content_->error, Brand::font(12, FontWeight::regular()),
                                             colorsFor(mode_).quiet));
    auto* again = new PillButton("Try Again", "arrow.clockwise");
    QObject::connect(again, &QAbstractButton::clicked, this, [this] { retry(); });
    column->addWidget(again, 0, Qt::AlignLeft);
    return box;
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
    remove->setAccessibleName(QString::fromStdString("Delete " + content_->video.title));
    QObject::connect(remove, &QAbstractButton::clicked, this, [this] { deleteVideo(); });
    row->addWidget(ask, 0, Qt::AlignVCenter);
    row->addWidget(remove, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

void VideoInspectorView::build() {
    const VideoInspectorColors colors = colorsFor(mode_);
    const Content& content = *content_;
    blocks_ = videoInspectorBlocks(content, mode_);
    for (const VideoInspectorBlock kind : blocks_) {
        QWidget* view = nullptr;
        switch (kind) {
        case VideoInspectorBlock::poster: {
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
            view = titleBlock();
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
        case VideoInspectorBlock::spinner: {
            auto* spinner = new SpinnerView(16, 3.5, 7, 1.6, 12);
            if (!AccessibilitySettings::reduceMotion()) {
                spinner->start();
            }
            view = spinner;
            break;
        }
        case VideoInspectorBlock::error:
            view = errorBlock();
            break;
        case VideoInspectorBlock::actions:
            view = actionRow();
            break;
        }
        stack_->addWidget(view);
        view->QWidget::show();
        blockViews_.emplace_back(kind, view);
    }
}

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
        onDelete(content_->video);
    }
}

void VideoInspectorView::retry() {
    if (content_ && onRetry) {
        onRetry(content_->video.id);
    }
}

void VideoInspectorView::openJourney(std::int64_t journeyID) {
    if (onOpenJourney) {
        onOpenJourney(journeyID);
    }
}

bool VideoInspectorView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The column, the card's fill and the buttons' tints included, is drawn again in a new
    // appearance; before the first content there is nothing of the host's to redraw.
    // Built again once the change has gone through the whole window: a screen gives its window
    // back its appearance as it hides, also while the window is being taken down, and a column
    // rebuilt inside that would be built into a window that is going.
    if (Appearance::affects(event) && shown_ && !restylePending_) {
        restylePending_ = true;
        QTimer::singleShot(0, this, [this] {
            restylePending_ = false;
            if (!shown_) {
                return;
            }
            shown_ = false;
            show(content_);
        });
    }
    return handled;
}

VideosInspectorController::VideosInspectorController(RemoteImagePipeline& pipeline)
    : inspector_(new VideoInspectorView(VideoInspectorMode::browser, nullptr, pipeline)) {}

VideosInspectorController::~VideosInspectorController() {
    if (inspector_ && !inspector_->parent()) {
        delete inspector_.data();
    }
}

} // namespace korvane
