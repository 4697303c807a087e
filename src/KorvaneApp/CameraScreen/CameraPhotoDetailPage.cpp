/*
 * Shows one photo or movie of the camera with its facts, and runs the actions on it. State lives
 * in the last detail loaded, the last failure and a set of busy flags; each change to them is
 * followed by `render`, which rebuilds the header and the buttons around a picture view that is
 * kept. Loads run in the page's lifetime, while writes are handed to the model so that they
 * outlast the page. After a write the detail is read again from the camera, and a rotation also
 * renews the picture.
 */
#include "KorvaneApp/CameraScreen/CameraPhotoDetailPage.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraLocation.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraFailureReport.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneApp/CameraScreen/CameraSheets.h"
#include "KorvaneApp/CameraScreen/CameraTransferProgressView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "UI/Accessibility.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace korvane {

namespace {

using CameraPhotoRules::Action;

constexpr int pictureLimit = 2400;
// The camera's own namespace for the attributes of a picture's description, for the example.
constexpr const char* descriptionNamespace = "http://ns.camera.example/xmp/1.0/";

// A fact of the file in a small rounded chip.
class FactChip : public QWidget {
public:
    explicit FactChip(const std::string& text) {
        Label* label = makeCameraTextLabel(
            text, Brand::font(preferredPointSize(TextStyle::caption2), FontWeight::medium()),
            SystemColor::secondaryLabel());
        label->setHorizontalCompressionResistance(750);
        pinSubview(this, label, 2, 6, 2, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = SystemColor::quaternaryLabel().resolve(this);
        // Scales the colour's own alpha instead of replacing it, so the difference between light
        // and dark appearance stays.
        fill.setAlphaF(fill.alphaF() * 0.2f);
        painter.setBrush(fill);
        painter.setPen(QPen(SystemColor::separator().resolve(this), 0.5));
        // The pen is 0.5 wide and drawn centred on the path. Moving the path in by 0.25 keeps the
        // whole outline inside the widget: its left edge covers 0 to 0.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
    }
};

// A star symbol in its own colour, resolved for the button's appearance whenever it is drawn.
Image starGlyph(bool filled, QWidget* button) {
    const std::optional<Image> symbol =
        SymbolImage::named(filled ? "star.fill" : "star",
                           PillButton::metrics(PillButton::Size::regular).symbolSize, FontWeight::medium());
    if (!symbol) {
        // An empty image when there is no such symbol; the button then stays without a glyph but
        // still works.
        return {};
    }
    // The drawing function may outlive the button, as images are copied about. The guarded pointer
    // turns null when the button is deleted, and the tint then falls back to the light appearance.
    QPointer<QWidget> owner(button);
    const DynamicColor tint = filled ? DynamicColor(DynamicColor::hex(0xFFCC00), DynamicColor::hex(0xFFD60A))
                                     : SystemColor::secondaryLabel();
    return Image::drawn(
        symbol->size(), false, [symbol = *symbol, owner, tint](QPainter& painter, const QRectF& to) {
            symbol.paint(painter, to,
                         owner ? tint.resolve(owner.data()) : tint.resolve(AppearanceName::light));
        });
}

// The tone of an action row button and what pressing it runs.
std::pair<PillButton::Tone, void (CameraPhotoDetailPage::*)()> pressOf(Action action) {
    using Page = CameraPhotoDetailPage;
    // Asked only for actions without an on/off state; the others become toggles in
    // `makeActionRow`. There is no default case, so a compiler that checks switches can point out
    // an action added later. Archive leaves through `break` so that a return ends every path.
    switch (action) {
    case Action::save:
        return {PillButton::Tone::primary, &Page::saveToComputer};
    case Action::preview:
        return {PillButton::Tone::secondary, &Page::openPreview};
    case Action::rotate:
        return {PillButton::Tone::secondary, &Page::rotate};
    case Action::location:
        return {PillButton::Tone::secondary, &Page::promptLocation};
    case Action::description:
        return {PillButton::Tone::secondary, &Page::promptDescription};
    case Action::protect:
        return {PillButton::Tone::secondary, &Page::toggleProtection};
    case Action::archive:
        break;
    }
    return {PillButton::Tone::secondary, &Page::toggleArchive};
}

} // namespace

CameraPhotoDetailPage::CameraPhotoDetailPage(ErrorReporter& errors, std::shared_ptr<CameraModel> model,
                                             std::string contentId, QWidget* parent)
    : CameraPage(parent)
    , errors_(errors)
    , model_(std::move(model))
    , contentId_(std::move(contentId))
    , picture_(new CameraLargePictureView())
    , transfer_(new CameraTransferProgressView(model_))
    , space_(new QShortcut(QKeySequence(Qt::Key_Space), this)) {
    // The bytes are taken by value and moved into the job, so neither depends on the page while a
    // worker decodes them. Assigned before `loadPicture` below, which copies the function once its
    // bytes have come.
    decodePicture = [](std::string bytes) -> Async<std::optional<Bitmap>> {
        co_return co_await WorkerPool::shared().run(
            [bytes = std::move(bytes)] { return decodeCameraPicture(bytes, pictureLimit); });
    };
    picture_->onOpen.subscribe(lifetime_, [this] { openPreview(); });
    picture_->minimumPictureHeight = 420;
    picture_->heightShare = 2.0 / 3.0;
    // The preview button's key; it does nothing where the button is missing or off.
    space_->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(space_, &QShortcut::activated, this, [this] { openPreview(); });
    CommandRouting::attach(this, this);
    // The column is put up first, with no detail yet, so that the picture view has its place
    // before the two loads report to it. They run side by side and neither waits for the other.
    render();
    loadDetail();
    loadPicture();
}

// Detached first, so that no command is routed to a page being taken down. The preview is closed
// here as well, since a page can be destroyed without a hide event of its own.
CameraPhotoDetailPage::~CameraPhotoDetailPage() {
    CommandRouting::detach(this);
    closePreview();
}

// Has to name the same commands as `perform`: one missing here is not offered, one missing there
// does nothing.
bool CameraPhotoDetailPage::respondsTo(const QString& name) const {
    return name == QStringLiteral("refresh:");
}

void CameraPhotoDetailPage::perform(const Command& command) {
    if (command.name == QStringLiteral("refresh:")) {
        // Refreshes the facts and the buttons only. The picture changes with a rotation, which
        // loads it again itself.
        loadDetail();
    }
}

void CameraPhotoDetailPage::showEvent(QShowEvent* event) {
    CameraPage::showEvent(event);
    // Opened from the album, the page takes the keys (the tile that was clicked is gone), so that
    // the space bar previews at once.
    const QWidget* focused = QApplication::focusWidget();
    // A spontaneous show comes from the window system, as when a minimised window returns, and
    // leaves the focus where it was. A control inside the page that already has the focus keeps it
    // too.
    if (!event->spontaneous() && (!focused || !isAncestorOf(focused))) {
        setFocus(Qt::OtherFocusReason);
    }
}

void CameraPhotoDetailPage::hideEvent(QHideEvent* event) {
    CameraPage::hideEvent(event);
    // Leaving the page takes its preview away; a minimised window keeps it.
    if (!event->spontaneous()) {
        closePreview();
    }
}

void CameraPhotoDetailPage::closePreview() {
    // `previewItem_` is set only once the shared window has shown this page's picture, so a page
    // that never previewed leaves the window alone. The order of the tests keeps `shared` from
    // being reached while no window exists.
    if (previewItem_ && PreviewWindow::exists() && PreviewWindow::shared().isVisible()) {
        PreviewWindow::shared().close();
    }
}

// Builds the whole page from `detail_`, `failure_` and `busy_`, and has to run after any of them
// changes: whether a button is enabled is decided here, not kept up to date later.
void CameraPhotoDetailPage::render() {
    // The buttons shown last only: those of a column replaced are told nothing more.
    contentLifetime_ = std::make_unique<Lifetime>();
    // A failure takes over the page only while there is no detail. After a failed refresh
    // `failure_` is set too, but the detail still loaded wins.
    if (!detail_ && failure_) {
        auto* retry = new CameraButton("Try again", std::nullopt, PillButton::Tone::secondary);
        retry->onPress.subscribe(*contentLifetime_, [this] { this->retry(); });
        showState(makeCameraStateView(std::nullopt, "Photo unavailable", *failure_, {retry}, false));
        return;
    }
    picture_->canOpen = CameraPhotoRules::canPreview(detail_, busy_);
    // The header and the action row are new each time, and the old ones are retired by
    // `showContent`. `picture_` and `transfer_` are passed in again, so they survive and a loaded
    // picture is not lost when a flag changes.
    showContent({makeHeader(), picture_, makeActionRow(), transfer_});
    transfer_->update();
}

// Without a detail the header has only the back button and a blank title; the column of facts is
// there but empty.
QWidget* CameraPhotoDetailPage::makeHeader() {
    auto* header = new QWidget();
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* titleColumn = new QWidget();
    auto* titles = new QVBoxLayout(titleColumn);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(6);
    auto* back = new CameraButton("Album", "chevron.left", PillButton::Tone::plain);
    back->onPress.subscribe(*contentLifetime_, [this] { backToAlbum(); });
    back->setAccessibleName(QStringLiteral("Back to Album"));
    titles->addWidget(back, 0, Qt::AlignLeft);
    // A single space, not an empty text, so the title has its line's height before the name
    // arrives and the picture below need not move.
    Label* title = makeCameraTextLabel(
        detail_ ? detail_->name : " ",
        Brand::font(preferredPointSize(TextStyle::title1), FontWeight::semibold()), SystemColor::label());
    title->setObjectName(QStringLiteral("title"));
    title->setLineBreakMode(Label::LineBreakMode::byTruncatingMiddle);
    if (detail_) {
        title->setToolTip(QString::fromStdString(detail_->name));
    }
    titles->addWidget(title);
    // The title gives way before the facts do.
    titleColumn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(titleColumn, 1, Qt::AlignBottom);

    auto* factsColumn = new QWidget();
    factsColumn->setObjectName(QStringLiteral("facts"));
    auto* facts = new QVBoxLayout(factsColumn);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(6);
    if (detail_) {
        // Only photos get stars; a movie's facts begin with the summary.
        if (detail_->kind == CameraMediaKind::photo) {
            facts->addWidget(makeRatingView(), 0, Qt::AlignRight);
        }
        if (const std::optional<std::string> summary = CameraPresentation::fileSummary(*detail_)) {
            Label* caption = makeCameraTextLabel(*summary, Brand::tabularFont(11, FontWeight::regular()),
                                                 SystemColor::secondaryLabel());
            caption->setObjectName(QStringLiteral("summary"));
            caption->setAlignment(Label::Alignment::trailing);
            caption->setHorizontalCompressionResistance(750);
            facts->addWidget(caption, 0, Qt::AlignRight);
        }
        if (const std::vector<std::string> badges = CameraPresentation::fileBadges(*detail_);
            !badges.empty()) {
            auto* chips = new QWidget();
            auto* chipRow = new QHBoxLayout(chips);
            chipRow->setContentsMargins(0, 0, 0, 0);
            chipRow->setSpacing(6);
            for (const std::string& badge : badges) {
                chipRow->addWidget(new FactChip(badge), 0, Qt::AlignVCenter);
            }
            facts->addWidget(chips, 0, Qt::AlignRight);
        }
    }
    row->addWidget(factsColumn, 0, Qt::AlignBottom);
    return header;
}

QWidget* CameraPhotoDetailPage::makeRatingView() {
    const int count = CameraPresentation::starRating(detail_ ? detail_->rating : std::nullopt);
    auto* rating = new QWidget();
    rating->setObjectName(QStringLiteral("rating"));
    auto* row = new QHBoxLayout(rating);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The rules decide for each star whether it is filled, enabled and selected. The whole row is
    // built again by `render`, so a star never changes in place.
    for (const CameraPhotoRules::Star& star :
         CameraPhotoRules::stars(detail_ ? detail_->rating : std::nullopt, busy_.rating)) {
        auto* button = new CameraButton("", std::nullopt, PillButton::Tone::plain);
        // Keeps the rating shown when the star was built, so that a press is judged against what
        // the user saw.
        button->onPress.subscribe(*contentLifetime_,
                                  [this, number = star.number, count] { rate(number, count); });
        // The button has to exist before its glyph, whose colour is resolved against it.
        button->setGlyph(starGlyph(star.filled, button));
        button->setEnabled(star.enabled);
        button->setAccessibleName(QString::fromStdString(star.label));
        const bool selected = star.selected;
        // The state is spoken as 1 or 0, since a screen reader cannot tell a filled star from an
        // outlined one.
        Accessibility::setTraits(button,
                                 {.label = [label = star.label] { return label; },
                                  .value = [selected] { return std::optional<int>(selected ? 1 : 0); }});
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    Accessibility::setTraits(rating,
                             {.role = QAccessible::Grouping, .label = [] { return std::string("Rating"); }});
    return rating;
}

// The rules give the order, the titles and what is enabled. An action with an on/off state becomes
// a toggle, one without a plain button. Delete is made apart from them and stands at the trailing
// end, outside the flow.
QWidget* CameraPhotoDetailPage::makeActionRow() {
    const auto pressRuns = [this](CameraButton* button, void (CameraPhotoDetailPage::*action)()) {
        // Subscribed in `contentLifetime_`, not `lifetime_`: the next `render` ends the
        // subscription together with the button.
        button->onPress.subscribe(*contentLifetime_, [this, action] { (this->*action)(); });
        return button;
    };
    std::vector<QWidget*> items;
    for (const CameraPhotoRules::ActionButton& button : CameraPhotoRules::actions(detail_, busy_)) {
        QWidget* made = nullptr;
        if (button.on) {
            // The value written comes from the camera's last answer, not from the toggle.
            auto* toggle = new CameraToggleButton(button.title, button.symbol);
            // Each toggle that is not for protection runs `toggleArchive`, so a third action with
            // an on/off state needs a branch of its own here.
            toggle->onChange.subscribe(*contentLifetime_,
                                       [this, protect = button.action == Action::protect](bool) {
                                           if (protect) {
                                               toggleProtection();
                                           } else {
                                               toggleArchive();
                                           }
                                       });
            toggle->setOn(*button.on);
            made = toggle;
        } else {
            const auto [tone, action] = pressOf(button.action);
            made = pressRuns(new CameraButton(button.title, button.symbol, tone), action);
        }
        made->setEnabled(button.enabled);
        items.push_back(made);
    }
    auto* flow = new CameraFlowView();
    flow->setItems(items);
    auto* remove = pressRuns(new CameraButton("Delete", "trash", PillButton::Tone::destructive),
                             &CameraPhotoDetailPage::confirmDelete);
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(flow, 1, Qt::AlignTop);
    layout->addWidget(remove, 0, Qt::AlignTop);
    return row;
}

// Reads the facts anew and renders, whether that worked or not. The service and the id are copied
// into the task, which uses them across its wait.
void CameraPhotoDetailPage::loadDetail() {
    lifetime_.spawn([this, service = model_->service(), id = contentId_]() -> Async<void> {
        std::optional<CameraContentDetail> loaded;
        std::exception_ptr failure;
        try {
            loaded = co_await service->cards().contentDetail(id);
        } catch (const CancellationError&) {
            // A cancelled load is no failure: passed on, it neither sets `failure_` nor renders.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        if (loaded) {
            detail_ = std::move(loaded);
            // Clears a failure left by an earlier try, so that it cannot come back on a later
            // render.
            failure_.reset();
        } else {
            // A detail shown before stays: the failure shows only while none has loaded.
            failure_ = cameraErrorMessage(failure);
        }
        render();
    });
}

// Asks for the kinds of picture in the order the rules give and shows the first that both arrives
// and decodes. Only when none does is the picture called unavailable.
void CameraPhotoDetailPage::loadPicture() {
    picture_->showLoading();
    // The first load starts along with that of the detail and cannot count on it, so the content
    // id is given too.
    const bool movie = CameraPhotoRules::picturesMovie(detail_, contentId_);
    // Remembered to tell an outdated load. If this one starts at version 3 and a rotation makes it
    // 4, the comparisons below fail and its result is dropped.
    const int version = previewVersion_;
    lifetime_.spawn([this, service = model_->service(), id = contentId_, movie, version]() -> Async<void> {
        for (const CameraPictureKind kind : CameraPhotoRules::pictureKinds(movie)) {
            std::string bytes;
            try {
                bytes = co_await service->cards().picture(id, kind);
            } catch (const CancellationError&) {
                // Must come before the catch-all, which would take a cancellation for a missing
                // picture and ask for the next kind.
                throw;
            } catch (...) {
                continue; // a picture the camera does not give: the next kind is asked for
            }
            // Kept here: the decoder outlives a page that goes while it runs.
            const auto decode = decodePicture;
            std::optional<Bitmap> decoded = co_await decode(std::move(bytes));
            if (!decoded) {
                // Bytes that do not decode count like a picture not given, and the next kind gets
                // its turn.
                continue;
            }
            // A load started before a rotation shows nothing: the picture after it is newer.
            if (previewVersion_ == version) {
                picture_->showPicture(std::move(*decoded), movie);
            }
            // Ends the load even when its picture was dropped: the newer load goes through the
            // kinds itself.
            co_return;
        }
        // The same test as for a picture, so that an old load failing late does not cover the
        // picture of a newer one.
        if (previewVersion_ == version) {
            picture_->showUnavailable();
        }
    });
}

// The common path of the rating, protection and archive writes. `flag` points to the member of
// `busy_` that belongs to the write, set before it starts and cleared after it succeeds or fails.
// `operation` may run after the page is gone, so it must not capture the page: callers capture the
// id and the value, and get the service as an argument.
void CameraPhotoDetailPage::runWrite(std::string fallback, bool CameraPhotoRules::Busy::*flag,
                                     std::function<Async<void>(std::shared_ptr<CameraService>)> operation) {
    busy_.*flag = true;
    // Rendered before the write starts, so that the rules can turn off the controls it concerns
    // while it runs.
    render();
    // A write goes on when the page closes; the page shows how it went while it is there.
    auto writing = model_->perform(
        [service = model_->service(), operation = std::move(operation)] { return operation(service); });
    lifetime_.spawn([this, writing, flag, fallback = std::move(fallback)]() -> Async<void> {
        // `attempt` turns a thrown failure into a value, so success and failure both reach the
        // lines that clear the flag.
        if (std::exception_ptr failure = (co_await attempt(writing)).error()) {
            reportCameraFailure(errors_, failure, fallback);
        } else {
            loadDetail();
        }
        busy_.*flag = false;
        render();
    });
}

// `star` is the one pressed and `count` the rating shown at that time. The value to write is
// worked out here, before the write starts, so a detail arriving meanwhile cannot change it.
void CameraPhotoDetailPage::rate(int star, int count) {
    runWrite("Unable to change the rating", &CameraPhotoRules::Busy::rating,
             [id = contentId_, value = CameraPhotoRules::ratingValue(star, count)](
                 std::shared_ptr<CameraService> service) { return service->cards().setRating(id, value); });
}

// The new state is the opposite the rules derive from the last loaded detail, fixed when the
// button is pressed. After a failure the render in `runWrite` puts the toggle back to what
// `detail_` says.
void CameraPhotoDetailPage::toggleProtection() {
    runWrite("Unable to change protection", &CameraPhotoRules::Busy::protecting,
             [id = contentId_, on = CameraPhotoRules::nextProtection(detail_)](
                 std::shared_ptr<CameraService> service) { return service->cards().setProtected(id, on); });
}

// Reached from the toggle and, when the rules give no on/off state, from the plain button that
// `pressOf` describes.
void CameraPhotoDetailPage::toggleArchive() {
    runWrite("Unable to change the archive flag", &CameraPhotoRules::Busy::archiving,
             [id = contentId_, on = CameraPhotoRules::nextArchived(detail_)](
                 std::shared_ptr<CameraService> service) { return service->cards().setArchived(id, on); });
}

// Follows the steps of `runWrite` but not through it, because success has to renew the picture as
// well as the detail.
void CameraPhotoDetailPage::rotate() {
    const int angle = CameraPhotoRules::nextRotation(detail_);
    busy_.rotating = true;
    render();
    // The session moves the card's revision on, so its kept pictures of the file go.
    auto rotating = model_->perform([service = model_->service(), id = contentId_, angle] {
        return service->cards().rotateContent(id, angle);
    });
    lifetime_.spawn([this, rotating]() -> Async<void> {
        if (std::exception_ptr failure = (co_await attempt(rotating)).error()) {
            reportCameraFailure(errors_, failure, "Unable to rotate the photo");
        } else {
            // Counted up before `loadPicture`, which notes the version as it starts. The other way
            // round, the new picture would be the one taken as outdated, and the old one could
            // still be shown.
            ++previewVersion_;
            loadPicture();
            loadDetail();
        }
        busy_.rotating = false;
        render();
    });
}

// Sets no busy flag and so renders nothing. The download runs in the model and goes on when the
// page closes; only the report of a failure needs the page.
void CameraPhotoDetailPage::saveToComputer() {
    // A cancelled folder question saves nothing and says nothing.
    auto saving = model_->perform(
        [service = model_->service(), id = contentId_] { return service->cards().downloadContents({id}); });
    lifetime_.spawn([this, saving]() -> Async<void> {
        if (std::exception_ptr failure = (co_await attempt(saving)).error()) {
            reportCameraFailure(errors_, failure, "Unable to save the photo");
        }
    });
}

void CameraPhotoDetailPage::openPreview() {
    // The space bar and a click on the picture come here without passing the button, so the rule
    // is tested again. The copy of `*detail_` below relies on it to refuse while no detail is
    // loaded.
    if (!CameraPhotoRules::canPreview(detail_, busy_)) {
        return;
    }
    busy_.previewing = true;
    render();
    // The detail and the writer are copied at the start: a refresh may replace `detail_` during
    // the waits, and the title should stay that of the photo asked for.
    lifetime_.spawn([this, service = model_->service(), id = contentId_, detail = *detail_,
                     write = writePreview]() -> Async<void> {
        std::exception_ptr failure;
        try {
            const std::int64_t before = co_await service->cards().contentRevision();
            const std::string bytes = co_await service->cards().fetchPicture(id, CameraPictureKind::display);
            // Checked before anything is written, so bytes that are no picture leave no file
            // behind.
            if (!ImageSource::pixelSizeOfBytes(bytes)) {
                throw CameraDisplayError("The preview could not be decoded");
            }
            // A rotation or a delete while the preview came would show the file as it was.
            if (co_await service->cards().contentRevision() != before) {
                throw CameraDisplayError("The photo changed. Please preview it again.");
            }
            co_await presentPreview(CameraPreviewItem{.url = write(bytes), .title = detail.name});
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            reportCameraFailure(errors_, failure, "Unable to preview the photo");
        }
        // Reached after success and after a failure that was reported, so the button comes back in
        // both cases.
        busy_.previewing = false;
        render();
    });
}

Async<void> CameraPhotoDetailPage::presentPreview(CameraPreviewItem item) {
    // The preview window is shared and may keep these functions longer than the page lives. They
    // hold a guarded pointer, and answer with no host and no frame once the page is gone.
    QPointer<CameraPhotoDetailPage> self(this);
    if (window()) {
        setFocus(Qt::OtherFocusReason);
    }
    PreviewWindow& preview = PreviewWindow::shared();
    preview.requestedId = contentId_;
    preview.host = [self]() -> QWidget* { return self.data(); };
    // Cleared because the window is shared: what another user of it had set would otherwise act on
    // this picture.
    preview.keyHandler = nullptr;
    preview.prepare = nullptr;
    preview.sourceFrame = [self]() -> std::optional<QRect> {
        if (!self) {
            return std::nullopt;
        }
        CameraLargePictureView* picture = self->picture_;
        // In screen coordinates and worked out at each call, so it follows the page's window when
        // that is moved or resized.
        return QRect(picture->mapToGlobal(QPoint(0, 0)), picture->size());
    };
    // The window refuses when the page's window is not shown, or the file is no picture it
    // shows; a later preview that overtook this one keeps the window.
    bool shown = false;
    try {
        shown = co_await preview.present(item.url, item.title);
    } catch (const PreviewWindowError& refusal) {
        // Turned into the error type the page throws for its other preview problems, so that
        // `openPreview` reports it with the window's own message.
        throw CameraDisplayError(refusal.message());
    }
    // Only a picture that was really shown is noted. After a refusal `closePreview` must not close
    // a window that shows something else.
    if (shown) {
        previewItem_ = std::move(item);
    }
}

void CameraPhotoDetailPage::confirmDelete() {
    lifetime_.spawn([this, service = model_->service(), id = contentId_]() -> Async<void> {
        // The sheet shows a failure itself and runs the delete, which goes on if the page closes;
        // a request while another question is up asks nothing.
        const bool deleted = co_await CameraConfirmSheet::confirm(
            this, "Delete photo?", "This photo will be permanently removed from the camera card.", "Delete",
            [service, id]() -> Async<void> { co_await service->cards().deleteContent(id); });
        if (deleted) {
            // The folder it was in, from its first page: the delete may have taken the last
            // photo of the page it was opened from.
            CameraAlbumSearch search = model_->lastAlbumSearch();
            // Works on a copy: the folder and the rest of the search stay as they were, and only
            // the page number is dropped.
            search.page.reset();
            model_->setRoute(CameraRoute::album(std::move(search)));
        }
    });
}

void CameraPhotoDetailPage::promptLocation() {
    lifetime_.spawn([this, service = model_->service(), id = contentId_]() -> Async<void> {
        static constexpr const char* invalid = "Enter a latitude and a longitude in decimal degrees.";
        CameraPromptSheet::Request request{
            .title = "Set location",
            .label = "Latitude, longitude",
            .hint = "Decimal degrees as a map copies them, e.g. 35.6586, 139.7454 — optionally followed by "
                    "the altitude in metres.",
            .initial = "",
            .multiline = false,
            .confirmTitle = "Save",
            .validate = [](const std::string& text) -> std::optional<std::string> {
                // Only tells whether the text can be read. The position itself is not kept, so
                // `save` parses the text again.
                if (!CameraLocation::parse(text)) {
                    return invalid;
                }
                return std::nullopt;
            },
            .save = [service, id](std::string text) -> Async<void> {
                const std::optional<CameraLocation> location = CameraLocation::parse(text);
                if (!location) {
                    // Stops here rather than use an empty position, and the sheet gets the same
                    // message as from `validate`.
                    throw CameraDisplayError(invalid);
                }
                co_await service->cards().setLocation(id, location->latitude, location->longitude,
                                                      location->altitude);
            },
        };
        // The sheet runs the save, which goes on if the page closes; a saved value is read back.
        if (co_await CameraPromptSheet::prompt(this, std::move(request))) {
            loadDetail();
        }
    });
}

void CameraPhotoDetailPage::promptDescription() {
    lifetime_.spawn([this, service = model_->service(), id = contentId_]() -> Async<void> {
        CameraPromptSheet::Request request{
            .title = "XMP description",
            .label = "Description attributes",
            .hint = std::string("Written into the file’s XMP description, e.g. xmlns:C=") +
                    descriptionNamespace + " C:Yaw=261.9",
            .initial = "",
            .multiline = true,
            .confirmTitle = "Save",
            .validate = [](const std::string& text) { return descriptionProblem(text); },
            .save = [service, id](std::string text) -> Async<void> {
                // White space around the text is cut only here, on saving; `descriptionProblem` is
                // given the text as it was typed.
                co_await service->cards().setDescription(id, std::string(trimWhiteSpaceAndNewlines(text)));
            },
        };
        // The sheet runs the save, which goes on if the page closes; a saved value is read back.
        if (co_await CameraPromptSheet::prompt(this, std::move(request))) {
            loadDetail();
        }
    });
}

// Unlike the way back after a delete, this keeps the page number, as the photo is still where it
// was.
void CameraPhotoDetailPage::backToAlbum() {
    // Back to the folder and page the photo was opened from, not the card's first folder.
    model_->setRoute(CameraRoute::album(model_->lastAlbumSearch()));
}

// The failure is cleared before asking, so that a render in the meantime shows the column. Only
// the detail is asked for; the picture has its own load, started by the constructor.
void CameraPhotoDetailPage::retry() {
    failure_.reset();
    loadDetail();
}

} // namespace korvane
