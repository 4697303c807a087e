/*
 * Turns a picture tool call of a reply into a card on screen and saves the finished picture to
 * disk. The block view joins the stored tool part with the session's picture turn, derives a card
 * state and swaps its content when that state changes. A result card then runs its own loop: the
 * image on show sets the stage's shape, a picture of unknown size is measured, and the measurement
 * shapes the stage again. A download goes from the save dialog to a task that can outlast the
 * card, while a second task bound to the card reports the outcome.
 */
#include "KorvaneApp/AssistantScreen/TobrinPictureViews.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneApp/AssistantScreen/TobrinDrag.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureControls.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureLightbox.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatLink.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneClients/rest/RequestTimeLimit.h"
#include "KorvaneHome/files/POSIX.h"
#include "Networking/HTTPClient.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Label.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <system_error>

namespace korvane {

namespace {

std::string lineText(const ChatPictureLine& line) {
    return TobrinTexts::text(line.key, line.argument);
}

FittingLabel* wrappingLabel(const std::string& text, const Font& font, const DynamicColor& colour) {
    auto* label = new FittingLabel(text);
    label->setFont(font);
    label->setTextColor(colour);
    label->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    label->setMaximumNumberOfLines(0);
    label->setHorizontalCompressionResistance(250);
    return label;
}

// The dark frame a picture is drawn in.
QWidget* makeStage(QWidget* stage) {
    // A child widget fills its background from the palette only with this on; setting the palette
    // alone would leave the stage unpainted.
    stage->setAutoFillBackground(true);
    QPalette palette = stage->palette();
    // Resolved for the dark appearance once, so the stage keeps its colour on a light desktop too.
    palette.setColor(QPalette::Window, Brand::stage().resolve(AppearanceName::dark));
    stage->setPalette(palette);
    return stage;
}

// Rounds to whole pixels and fixes the size, so no layout stretches the stage. Code that places
// things on it reads the rounded width() and height() back from the widget, not from the size
// given here.
void setStageSize(QWidget* stage, const PictureStageSize& size) {
    stage->setFixedSize(int(std::lround(size.width)), int(std::lround(size.height)));
}

} // namespace

RemoteImageSource tobrinPictureSource(const ChatEntityPresentation::ImageSource& image) {
    RemoteImageSource source;
    source.url = webImageAddress(image.url);
    source.blurhash = image.blurhash;
    // The remainder keeps the sign of a negative turn: -90 stays -90 here and becomes 270 on the
    // next line, while 450 becomes 90.
    const int turn = int(image.rotation % 360);
    source.rotation = turn < 0 ? turn + 360 : turn;
    // With a side missing, zero or negative the aspect stays unset, which also keeps the division
    // from a zero height.
    if (image.width && image.height && *image.width > 0 && *image.height > 0) {
        source.aspect = *image.width / *image.height;
    }
    return source;
}

// ---- download

std::string TobrinPictureDownload::fileName(const ChatPictureCard::Result& result) {
    const QUrl url(QString::fromStdString(result.edited.url));
    // QUrl's file name leaves out the query, so "/a/cat.png?size=2" gives "cat.png" and the
    // extension does not pick up the query's text.
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot counts only with text on both sides: "cat.png" gives "png", while ".png", "cat." and
    // "cat" fall back to "jpg". The last dot decides, so "a.tar.gz" gives "gz".
    std::string extension = dot > 0 && dot + 1 < name.size() ? name.mid(dot + 1).toStdString() : "jpg";
    return result.fileStem() + "." + extension;
}

// The same test gives tobrinPictureSource() its address, so what a card can load from the web and
// what it can save agree.
bool TobrinPictureDownload::isFetchable(const std::string& url) {
    return webImageAddress(url).has_value();
}

// The address and the target are taken by value, since the coroutine uses them long after the
// caller's statement has ended. The client is only referred to and must outlive the download.
Async<bool> TobrinPictureDownload::save(HTTPClient& client, std::string url, std::filesystem::path target) {
    if (!isFetchable(url)) {
        co_return false;
    }
    // The random tag keeps two saves to the same target from writing into one partial file. With
    // the tag 9f3a, "cat.png" is fetched into ".cat.png.9f3a.part".
    const std::string tag = QString::number(QRandomGenerator::global()->generate(), 16).toStdString();
    // The partial file lies in the target's own folder because a rename cannot move a file to
    // another file system; a general temporary folder could make the last step fail.
    const std::filesystem::path partial =
        target.parent_path() / ("." + target.filename().string() + "." + tag + ".part");
    // The file calls may wait on the disk (a full file of a few hundred megabytes to remove, a
    // folder on a network drive): none runs on the window's thread.
    WorkerPool& files = WorkerPool::shared();
    bool saved = false;
    try {
        HTTPRequest request;
        request.url = url;
        request.idleTimeout = RequestTimeLimit::idleLimit;
        const std::optional<std::uint64_t> room =
            co_await files.run([folder = target.parent_path().string()] { return POSIX::freeSpace(folder); });
        // The smaller limit wins: with 100 MB free the file may take 100 MB, with 1 GB free it
        // stops at maximumSize. When the free space cannot be told, maximumSize alone holds.
        request.maximumFileSize = room ? std::min(maximumSize, *room) : maximumSize;
        const HTTPResponseHead head = co_await client.download(std::move(request), partial);
        if (head.isSuccess()) {
            // Reached only after a successful answer, so an error page never takes the target's
            // name. The rename replaces a file already there; if it fails it throws, and the flag
            // below stays false.
            co_await files.run([&] { std::filesystem::rename(partial, target); });
            saved = true;
        }
    } catch (...) {
        // Whatever ends the download, a cancellation too, ends as not saved: its partial file
        // must still go, and the card says the picture was not saved.
        saved = false;
    }
    // Also after a cancel: the worker's job runs to its end.
    if (!saved) {
        // A co_await may not stand in a catch handler, so the clean-up runs here, led by the flag.
        // An answer without success comes this way too, though nothing was thrown.
        co_await files.run([&] {
            // The overload with an error code reports a failed removal instead of throwing, and a
            // partial file that was never created is no error to it.
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
        });
    }
    co_return saved;
}

// ---- pending

TobrinPicturePendingView::TobrinPicturePendingView(const ChatPictureCard::Pending& pending, QWidget* parent)
    : QWidget(parent)
    , stage_(makeStage(new QWidget))
    , bar_(new SurfaceView)
    , spinner_(new SpinnerView(16, 3.5, 7, 1.6, 8)) {
    auto* surface = new SurfaceView;
    surface->setFillColor(TobrinPalette::raised());
    surface->setStrokeColor(TobrinPalette::line());
    surface->setCornerRadius(14);
    pinSubview(this, surface);

    // Siblings on the stage are stacked in the order they join it: the photo, the shade over it,
    // then the track and the bar. Adding the photo later would cover the moving line.
    if (pending.source) {
        source_ = new RemoteImageView;
        source_->setEmptyColor(Brand::stage());
        source_->setSource(tobrinPictureSource(*pending.source));
        auto* blur = new QGraphicsBlurEffect(source_);
        blur->setBlurRadius(24);
        // The effect is set on the photo and not on the stage, so the blur leaves the shade, the
        // track and the bar sharp. The widget takes ownership of it.
        source_->setGraphicsEffect(blur);
        pinSubview(stage_, source_);
        auto* shade = new SurfaceView;
        shade->setFillColor(DynamicColor(QColor::fromRgbF(0, 0, 0, 0.45)));
        shade->setStrokeColor(std::nullopt);
        shade->setCornerRadius(0);
        pinSubview(stage_, shade);
    }
    auto* track = new SurfaceView(stage_);
    track->setFillColor(DynamicColor(QColor::fromRgbF(1, 1, 1, 0.14)));
    track->setStrokeColor(std::nullopt);
    track->setCornerRadius(0);
    bar_->setParent(stage_);
    bar_->setFillColor(TobrinPalette::accent());
    bar_->setStrokeColor(std::nullopt);
    bar_->setCornerRadius(0);
    // pulse() fetches this effect back with a static_cast, so the bar must keep a
    // QGraphicsOpacityEffect as its effect.
    bar_->setGraphicsEffect(new QGraphicsOpacityEffect(bar_));

    const PictureStageSize size = pending.stageSize(PictureFitBox::chat());
    setStageSize(stage_, size);
    // Track and bar are placed by hand, which works because the stage's size is already fixed. On
    // a stage 400 wide and 300 high both lie at y 298, and the bar takes 168 of the 400.
    track->setGeometry(0, stage_->height() - 2, stage_->width(), 2);
    bar_->setGeometry(0, stage_->height() - 2, int(std::lround(stage_->width() * 0.42)), 2);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(makeSingleLineLabel(lineText(pending.title), Brand::font(13, FontWeight::semibold()),
                                         TobrinPalette::ink()));
    std::string label = lineText(pending.title);
    if (pending.subtitle) {
        texts->addWidget(makeSingleLineLabel(lineText(*pending.subtitle), TobrinFont::small(),
                                             TobrinPalette::inkSecondary()));
        label += ", " + lineText(*pending.subtitle);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(10);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);

    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(10);
    column->addWidget(stage_, 0, Qt::AlignLeft);
    column->addLayout(row);
    // The 16 is the column's left and right margin of 8 each; the two must change together.
    setFixedWidth(stage_->width() + 16);
    setAccessibleName(QString::fromStdString(label));
}

// Defined here because the header only declares QVariantAnimation, and a unique_ptr needs the
// complete type to delete it.
TobrinPicturePendingView::~TobrinPicturePendingView() = default;

// Each show starts the movement afresh, so the desktop's motion setting is read again then.
void TobrinPicturePendingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    pulse();
}

void TobrinPicturePendingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The stopped animation is kept until the next show, when pulse() replaces it.
    if (animation_) {
        animation_->stop();
    }
    pulsing_ = false;
}

// The bar and the spinner move only in a window and while the desktop allows motion.
void TobrinPicturePendingView::pulse() {
    // The old animation goes first, so that a repeated show never leaves two of them driving one
    // effect.
    animation_.reset();
    pulsing_ = false;
    auto* opacity = static_cast<QGraphicsOpacityEffect*>(bar_->graphicsEffect());
    // Full opacity is the resting state, and it is what stays on screen when motion is reduced.
    opacity->setOpacity(1);
    if (AccessibilitySettings::reduceMotion()) {
        spinner_->stop();
        return;
    }
    spinner_->start();
    animation_ = std::make_unique<QVariantAnimation>();
    animation_->setStartValue(1.0);
    // The bar fades from 1 to 0.35 at 900 ms and is back at 1 after 1800 ms. Start and end are
    // equal, so the endless loop has no jump.
    animation_->setKeyValueAt(0.5, 0.35);
    animation_->setEndValue(1.0);
    animation_->setDuration(1800);
    animation_->setLoopCount(-1);
    // The effect is the connection's context object: should it be deleted first, Qt drops the
    // connection and the captured pointer is not used again.
    QObject::connect(animation_.get(), &QVariantAnimation::valueChanged, opacity,
                     [opacity](const QVariant& value) { opacity->setOpacity(value.toDouble()); });
    animation_->start();
    pulsing_ = true;
}

// ---- failure

TobrinPictureFailureView::TobrinPictureFailureView(const ChatPictureCard::Failure& failure,
                                                   std::string messageID, TobrinHost* host, QWidget* parent)
    : QWidget(parent)
    , messageID_(std::move(messageID))
    , host_(host)
    , surface_(new SurfaceView) {
    surface_->setFillColor(Brand::danger().withAlpha(0.08));
    surface_->setStrokeColor(Brand::danger().withAlpha(0.4));
    surface_->setCornerRadius(14);
    pinSubview(this, surface_);

    const std::string title = TobrinTexts::text(failure.titleKey);
    std::string body;
    for (const auto& line : failure.body) {
        // The space goes in only between lines, so the body never starts with one.
        body += (body.empty() ? "" : " ") + lineText(line);
    }

    auto* symbol = makeSingleLineLabel("⚠", Brand::font(14, FontWeight::medium()), Brand::danger());
    auto* stack = new QVBoxLayout;
    stack->setSpacing(3);
    stack->addWidget(wrappingLabel(title, Brand::font(13, FontWeight::semibold()), TobrinPalette::ink()));
    stack->addWidget(wrappingLabel(body, TobrinFont::small(), TobrinPalette::inkSecondary()));
    if (failure.allowsRetry()) {
        retry_ = new TobrinActionPill(TobrinTexts::text("chat.picture.tryAgain"), "arrow.clockwise",
                                      TobrinActionPill::Tone::secondary);
        stack->addSpacing(7);
        stack->addWidget(retry_, 0, Qt::AlignLeft);
        QObject::connect(retry_, &QAbstractButton::clicked, this, [this] { retryPressed(); });
    }
    auto* row = new QHBoxLayout(surface_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addLayout(stack, 1);
    setFixedWidth(460);
    surface_->setAccessibleName(QString::fromStdString(title + ". " + body));

    // The pill exists only for a failure that allows a retry, so the callback may use it
    // unchecked. Without a host or a session it keeps the visibility it had.
    if (retry_) {
        observing_ = std::make_unique<Observing>([this] {
            if (TobrinHost* host = host_.get()) {
                if (ChatSessionModel* session = host->session()) {
                    retry_->setVisible(session->canRetryPicture(messageID_));
                }
            }
        });
    }
}

TobrinPictureFailureView::~TobrinPictureFailureView() = default;

void TobrinPictureFailureView::retryPressed() {
    host_.ask([this](TobrinHost& host) {
        ChatSessionModel* session = host.session();
        // Asked again at the press, as the session may have moved on since the pill was last
        // updated. The method is public, so it also checks that there is a pill at all.
        if (session && retry_ && session->canRetryPicture(messageID_)) {
            session->sendRetryPrompt(TobrinTexts::text("chat.picture.retryPrompt"));
        }
    });
}

// ---- result

TobrinPictureResultView::TobrinPictureResultView(const ChatPictureCard::Result& result, TobrinHost* host,
                                                 QWidget* parent, HTTPClient* client,
                                                 RemoteImagePipeline* pipeline)
    : QWidget(parent)
    , result_(result)
    , host_(host)
    , client_(client ? client : &HTTPClient::shared())
    , pipeline_(pipeline ? pipeline : &RemoteImagePipeline::shared())
    , stage_(new TobrinClickableView)
    , picture_(new RemoteImageView(nullptr, *pipeline_))
    , fullScreen_(new TobrinGlassButton("arrow.up.left.and.arrow.down.right",
                                        TobrinTexts::text("chat.picture.fullScreen")))
    , download_(new TobrinActionPill(TobrinTexts::text("chat.picture.download"), "arrow.down.to.line",
                                     TobrinActionPill::Tone::secondary))
    , share_(new TobrinActionPill(TobrinTexts::text("chat.picture.share"), "square.and.arrow.up",
                                  TobrinActionPill::Tone::secondary))
    , notice_(makeSingleLineLabel(TobrinTexts::text("chat.picture.downloadFailed"), TobrinFont::small(),
                                  Brand::danger())) {
    auto* surface = new SurfaceView;
    surface->setFillColor(TobrinPalette::raised());
    surface->setStrokeColor(TobrinPalette::line());
    surface->setCornerRadius(14);
    pinSubview(this, surface);

    makeStage(stage_);
    picture_->setEmptyColor(Brand::stage());
    pinSubview(stage_, picture_);
    // The button joins the stage after the picture and therefore lies above it. No layout places
    // it; updateStageShape() moves it whenever the stage's size is set.
    fullScreen_->setParent(stage_);
    QObject::connect(fullScreen_, &QAbstractButton::clicked, this, [this] { openFullScreen(); });
    stage_->setOnClick([this] { openFullScreen(); });
    // Handed over as a function, not as a finished list, so that the items can follow the picture
    // on show when the compare switch changes it.
    stage_->setMenuItems([this] { return stageMenuItems(stage_); });
    addCompareSwitch();

    QVBoxLayout* titles = makeTitles();
    makeActions();
    // A hidden widget takes no room in a box layout, so the card has the notice's row only after a
    // failed download.
    notice_->hide();
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(10);
    column->addWidget(stage_, 0, Qt::AlignLeft);
    column->addLayout(titles);
    column->addWidget(actions_);
    column->addWidget(notice_);

    // Must follow makeActions(): it ends in fitActions(), which uses actions_, null until then.
    // The observing below needs keep_ and actions_ from that call as well.
    apply();
    observeAttachment();
}

void TobrinPictureResultView::addCompareSwitch() {
    if (!result_.original) {
        return;
    }
    // Segment 1 starts selected to match showing_, which begins as edited. The order of the two
    // titles is also what the handler below relies on when it takes index 0 for the original.
    compare_ = new TobrinCompareSwitch(
        {TobrinTexts::text("chat.picture.original"), TobrinTexts::text("chat.picture.edited")}, 1, "Compare",
        stage_);
    // The switch is sized as if both segments had the width of the wider one: hints of 48 and 60
    // give 60 * 2 + 4 = 124.
    int segment = 0;
    for (const auto* each : compare_->segments()) {
        segment = std::max(segment, each->sizeHint().width());
    }
    compare_->setFixedWidth(segment * int(compare_->segments().size()) + 4);
    compare_->move(8, 8);
    compare_->onSelect.subscribe(lifetime_, [this](int index) {
        setShowing(index == 0 ? ChatPictureCard::Showing::original : ChatPictureCard::Showing::edited);
    });
}

// The layout returned has no parent yet. The constructor's addLayout() takes it over and gives its
// labels their parent widget, so a caller must not drop the result.
QVBoxLayout* TobrinPictureResultView::makeTitles() {
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(4, 0, 4, 0);
    titles->setSpacing(2);
    titles->addWidget(wrappingLabel(result_.title.value_or(TobrinTexts::text(result_.titleFallbackKey)),
                                    Brand::font(14, FontWeight::semibold()), TobrinPalette::ink()));
    if (result_.provenance) {
        titles->addWidget(
            wrappingLabel(lineText(*result_.provenance), TobrinFont::small(), TobrinPalette::inkSecondary()));
    }
    if (result_.modelLabel) {
        titles->addSpacing(6);
        titles->addWidget(new TobrinModelChip(*result_.modelLabel), 0, Qt::AlignLeft);
    }
    return titles;
}

void TobrinPictureResultView::makeActions() {
    // keep_ and open_ stay null when the result has no context reference or no link, and the code
    // that uses them has to allow for that.
    if (result_.contextRef()) {
        keep_ = new TobrinActionPill(TobrinTexts::text("chat.picture.keepEditing"), "wand.and.stars",
                                     TobrinActionPill::Tone::primary);
        QObject::connect(keep_, &QAbstractButton::clicked, this, [this] { keepPressed(); });
    }
    QObject::connect(download_, &QAbstractButton::clicked, this, [this] { downloadPressed(); });
    QObject::connect(share_, &QAbstractButton::clicked, this, [this] { sharePressed(); });
    if (result_.link()) {
        open_ = new TobrinActionPill(TobrinTexts::text("chat.picture.openInAiImages"), "arrow.up.right",
                                     TobrinActionPill::Tone::secondary);
        QObject::connect(open_, &QAbstractButton::clicked, this, [this] { openPressed(); });
    }
    actions_ = new TobrinFlowView;
    actions_->flow().setSpacing(8);
    std::vector<QWidget*> pills;
    // The order here is the order on screen; the pills that were not made are left out.
    for (TobrinActionPill* pill : {keep_, download_, share_, open_}) {
        if (pill) {
            pills.push_back(pill);
        }
    }
    actions_->setItems(pills);
}

// The keep-editing pill tells whether the picture is already in the chat's context.
void TobrinPictureResultView::observeAttachment() {
    if (!keep_) {
        return;
    }
    observing_ = std::make_unique<Observing>([this] {
        TobrinHost* host = host_.get();
        ChatSessionModel* session = host ? host->session() : nullptr;
        // With no session to ask, the pill keeps its last text.
        if (!session) {
            return;
        }
        if (session->isPictureAttached(result_)) {
            keep_->setContent(TobrinTexts::text("chat.entity.attached"), "checkmark");
        } else {
            keep_->setContent(TobrinTexts::text("chat.picture.keepEditing"), "wand.and.stars");
        }
        // The two texts differ in width, so the pills may now need another number of rows.
        fitActions();
    });
}

// Members go in reverse order of declaration, so lifetime_, the last one, goes first, while
// measured_, dialog_ and saving_, which its tasks use, still exist. A member added after it would
// lose that cover. The child widgets go last, with the QWidget base.
TobrinPictureResultView::~TobrinPictureResultView() = default;

void TobrinPictureResultView::setShowing(ChatPictureCard::Showing showing) {
    // Choosing the side already on show must not set the picture's source again.
    if (showing == showing_) {
        return;
    }
    showing_ = showing;
    apply();
}

void TobrinPictureResultView::apply() {
    const ChatEntityPresentation::ImageSource& shown = result_.image(showing_);
    picture_->setSource(tobrinPictureSource(shown));
    stage_->setAccessibleName(QString::fromStdString(TobrinTexts::text(result_.imageLabelKey(showing_))));
    // The shape is set at once from what is known. If the size is not, the measurement started
    // next calls updateStageShape() again when it ends.
    updateStageShape();
    measureIfNeeded(shown);
}

std::optional<double>
TobrinPictureResultView::aspect(const ChatEntityPresentation::ImageSource& image) const {
    // Stored sides win over a measurement. Both come from computeAspectRatio() with the picture's
    // turn, unlike the unturned aspect that tobrinPictureSource() hands to the image view.
    if (auto known = computeAspectRatio(image.width, image.height, image.rotation)) {
        return known;
    }
    if (auto found = measured_.find(image.url); found != measured_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void TobrinPictureResultView::updateStageShape() {
    const PictureStageSize size =
        PictureStage::layout(aspect(result_.edited), aspect(result_.image(showing_)), PictureFitBox::chat());
    setStageSize(stage_, size);
    // Keeps the button 8 from the right edge: on a stage 400 wide a button of 28 goes to x 364.
    fullScreen_->move(stage_->width() - 8 - fullScreen_->width(), 8);
    setFixedWidth(int(std::lround(size.width)) + 16);
    // Comes last because the rows are counted against the stage's new width.
    fitActions();
}

// The card's width is fixed, so its actions take the height of their rows at that width.
void TobrinPictureResultView::fitActions() {
    // The stage's width stands for the row's own: both lie in the same column, and the card is the
    // stage plus its margins. actions_->width() could still be the one from before the next layout
    // pass.
    actions_->setFixedHeight(actions_->flow().heightForWidth(stage_->width()));
}

void TobrinPictureResultView::measureIfNeeded(const ChatEntityPresentation::ImageSource& image) {
    // Nothing is fetched when the stored sides suffice, when the address was measured before, or
    // when it is not a web address.
    if (computeAspectRatio(image.width, image.height, image.rotation) || measured_.count(image.url) ||
        !TobrinPictureDownload::isFetchable(image.url)) {
        return;
    }
    // The first counter only grows; the second falls again when the task ends.
    ++measurements_;
    ++measuring_;
    lifetime_.spawn([this, url = image.url, rotation = image.rotation]() -> Async<void> {
        RemoteImagePipeline::Image bitmap;
        bool failed = false;
        try {
            bitmap = co_await pipeline_->image(url, measureSize);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // A picture that cannot be fetched or read stays unmeasured: the stage keeps the
            // shape it has.
            failed = true;
        }
        // Counted down before the early returns, so a failed or unusable picture does not leave
        // measuring() true.
        --measuring_;
        if (failed || !bitmap) {
            co_return;
        }
        // Only the ratio matters, so a bitmap loaded at measureSize is enough: 512 by 384 tells as
        // much as 4096 by 3072.
        const auto measured = computeAspectRatio(bitmap->width, bitmap->height, rotation);
        if (!measured) {
            co_return;
        }
        measured_[url] = *measured;
        // The source has not changed, so only the shape is redone. If the user has switched sides
        // meanwhile, the stage still follows the picture now on show.
        updateStageShape();
    });
}

// Defined here because a QPointer can hand out its pointer only where QFileDialog is a complete
// type. It gives null once the dialog has closed.
QFileDialog* TobrinPictureResultView::saveDialog() const {
    return dialog_;
}

bool TobrinPictureResultView::isSaving() const {
    return saving_.has_value();
}

// The pill's text is not touched here: it follows from the session's state in observeAttachment().
void TobrinPictureResultView::keepPressed() {
    host_.ask([this](TobrinHost& host) {
        ChatSessionModel* session = host.session();
        if (session && session->togglePictureAttachment(result_)) {
            host.focusComposer();
        }
    });
}

void TobrinPictureResultView::downloadPressed() {
    // Repeats what a click would already ensure, since the method is public and can be called
    // directly.
    if (!isVisible() || !download_->isEnabled() || !remoteImageAddress(result_.edited.url)) {
        return;
    }
    // Only a web picture is fetched; anything else a tool named fails at once.
    if (!TobrinPictureDownload::isFetchable(result_.edited.url)) {
        showNotice(true);
        return;
    }
    // The disabled pill is the lock against a second dialog or download. It is released when the
    // dialog is dismissed or when the saving ends, and a new way out has to release it too.
    download_->setEnabled(false);
    showNotice(false);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    dialog_ = new QFileDialog(window(), QString(), folder);
    dialog_->setAcceptMode(QFileDialog::AcceptSave);
    dialog_->setFileMode(QFileDialog::AnyFile);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->selectFile(QString::fromStdString(TobrinPictureDownload::fileName(result_)));
    QObject::connect(dialog_, &QFileDialog::finished, this, [this](int answer) {
        // The files are read before the pointer is cleared, as the dialog cannot be reached
        // through it afterwards.
        const QStringList files = dialog_ ? dialog_->selectedFiles() : QStringList();
        dialog_ = nullptr;
        if (answer == QDialog::Accepted && !files.isEmpty()) {
            saveChosen(files.first());
        } else {
            download_->setEnabled(true);
        }
    });
    // Returns at once, so the choice arrives through the finished handler and not here.
    dialog_->open();
}

void TobrinPictureResultView::saveChosen(const QString& path) {
    // The download works on copies and a client pointer, not on the card, because it may still be
    // removing its partial file after the card has gone.
    HTTPClient* client = client_;
    std::string url = result_.edited.url;
    std::filesystem::path target = path.toStdString();
    // Shared by both tasks: the download yields no value of its own, and the flag must live as
    // long as the longer of the two.
    auto saved = std::make_shared<bool>(false);
    // Not a task of the card's lifetime, whose awaits end at its cancel: a cancelled download
    // still waits for its partial file to go. The card going cancels it.
    Task<void> download = spawn(GuiThread::executor(), [client, url, target, saved]() -> Async<void> {
        *saved = co_await TobrinPictureDownload::save(*client, url, target);
    });
    lifetime_.add([download] { download.cancel(); });
    saving_ = download;
    // This part touches the card's widgets, so unlike the download it belongs to the card's
    // lifetime. isSaving() stays true until the download has ended, its clean-up included.
    lifetime_.spawn([this, download, saved]() -> Async<void> {
        co_await download;
        saving_.reset();
        download_->setEnabled(true);
        showNotice(!*saved);
    });
    // The conversation's to end: its take-down (a switch of account, the program's quit) cancels
    // the download, which takes its partial file along.
    host_.ask([&](TobrinHost& host) {
        if (ChatSessionModel* session = host.session()) {
            session->keepWhileOpen(std::move(download));
        }
    });
}

void TobrinPictureResultView::showNotice(bool failed) {
    notice_->setVisible(failed);
    // Showing the label alone may go unheard, so a failure is also announced; hiding the notice
    // says nothing.
    if (failed) {
        postAccessibilityAnnouncement(TobrinTexts::text("chat.picture.downloadFailed"), true);
    }
}

std::vector<TobrinMenuItem*> TobrinPictureResultView::shareItems(QObject* parent) {
    const auto address = remoteImageAddress(result_.edited.url);
    // sharePressed() counts on the empty list to tell that there is nothing to share. The address
    // is the edited picture's even while the original is on show.
    if (!address) {
        return {};
    }
    const QString text = QString::fromStdString(*address);
    // The items belong to the caller's menu: they keep the host (which is told nothing once it
    // has gone), not the card.
    return {
        new TobrinMenuItem(
            "Copy Link", "link", [text] { QGuiApplication::clipboard()->setText(text); }, parent),
        new TobrinMenuItem(
            "Open in Browser", "safari",
            [host = host_, text] { host.ask([&](TobrinHost& h) { h.openLink(QUrl(text)); }); }, parent),
    };
}

void TobrinPictureResultView::sharePressed() {
    auto* menu = new QMenu(this);
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes, and its items go with it as its children.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (TobrinMenuItem* item : shareItems(menu)) {
        menu->addAction(item);
    }
    if (menu->actions().isEmpty()) {
        // A menu that was never shown never closes, so it would not delete itself.
        delete menu;
        return;
    }
    menu->popup(share_->mapToGlobal(QPoint(0, share_->height())));
}

void TobrinPictureResultView::openPressed() {
    const auto link = result_.link();
    if (!link) {
        return;
    }
    host_.ask([&](TobrinHost& host) { host.openWeb(*link); });
}

void TobrinPictureResultView::openFullScreen() {
    const ChatEntityPresentation::ImageSource& shown = result_.image(showing_);
    // The aspect goes along, measured or stored, so the lightbox need not find it out again.
    TobrinPictureLightbox::present(shown, aspect(shown), TobrinTexts::text(result_.imageLabelKey(showing_)),
                                   this, *pipeline_);
}

// The browser item follows the picture on show, whereas shareItems() keeps to the edited one.
// Without an address and a context reference the list is empty.
std::vector<TobrinMenuItem*> TobrinPictureResultView::stageMenuItems(QObject* parent) {
    std::vector<TobrinMenuItem*> items;
    // Like the share items, these keep the host and not the card.
    if (const auto address = remoteImageAddress(result_.image(showing_).url)) {
        const QUrl url(QString::fromStdString(*address));
        items.push_back(new TobrinMenuItem(
            "Open Image in Browser", "safari",
            [host = host_, url] { host.ask([&](TobrinHost& h) { h.openLink(url); }); }, parent));
    }
    if (const auto ref = result_.contextRef()) {
        items.push_back(new TobrinMenuItem(
            "Add to Message", "plus.bubble",
            [host = host_, ref = *ref] { host.ask([&](TobrinHost& h) { h.addContext(ref); }); }, parent));
    }
    return items;
}

// ---- block

TobrinPictureBlockView::TobrinPictureBlockView(TobrinHost* host, QWidget* parent)
    : QWidget(parent)
    , host_(host) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A run before the first setBlock() finds no tool part and leaves the view empty.
    observing_ = std::make_unique<Observing>([this] { render(); });
}

TobrinPictureBlockView::~TobrinPictureBlockView() = default;

bool TobrinPictureBlockView::isBusy() const {
    // The cast gives null for an empty view and for the pending and failure cards, none of which
    // can be saving.
    const auto* result = dynamic_cast<const TobrinPictureResultView*>(content_);
    return result && (result->saveDialog() || result->isSaving());
}

void TobrinPictureBlockView::setBlock(const TobrinReplyBlock& block) {
    const auto* picture = std::get_if<TobrinReplyBlock::Picture>(&block.value);
    // A block of another kind leaves the present card as it is.
    if (!picture) {
        return;
    }
    tool_ = picture->part;
    messageID_ = picture->messageID;
    render();
}

void TobrinPictureBlockView::render() {
    // The session is read ahead of the tool_ check, so a run inside Observing made before a block
    // is set still reads pictureTurn(). Moving the check up would let that run end without reading
    // it.
    PictureTurn turn;
    if (TobrinHost* host = host_.get()) {
        if (ChatSessionModel* session = host->session()) {
            turn = session->pictureTurn();
        }
    }
    if (!tool_) {
        return;
    }
    auto card = ChatPictureCard::from(*tool_, turn);
    // An equal card must not be rebuilt: that would lose the chosen side, the measurements, the
    // link to an open save dialog and a running download. When no card can be made, the last one
    // stays.
    if (!card || card == shown_) {
        return;
    }
    shown_ = card;
    // Deleting a widget also takes it out of the layout, and on the first run the pointer is null,
    // which delete allows. A result card that goes here cancels its running download through its
    // lifetime.
    delete content_;
    if (const auto* pending = card->pending()) {
        content_ = new TobrinPicturePendingView(*pending);
    } else if (const auto* result = card->result()) {
        content_ = new TobrinPictureResultView(*result, host_.get());
    } else {
        // Neither pending nor result leaves failure, which is dereferenced unchecked; a further
        // kind of card would need its own branch before this one.
        content_ = new TobrinPictureFailureView(*card->failure(), messageID_, host_.get());
    }
    layout()->addWidget(content_);
}

} // namespace korvane
