/*
 * Builds the inspector pane once in the constructor and afterwards refills the same widgets from
 * the model. The make and add methods create the frame, the scrolling document and its sections;
 * connectControls turns clicks into model changes or calls on the supplied actions. An Observing
 * object runs render, which picks between the empty message and the document, then hands over to
 * renderPlan and renderPhotos. Clicks on the day buttons don't touch the labels themselves: they
 * change the model, and the rendering follows from that. Label colours are kept in a list so that
 * a change of appearance can resolve them again.
 */
#include "KorvaneApp/SpotsScreen/SpotInspectorView.h"

#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Spots/SpotInspectorModel.h"
#include "KorvaneApp/SpotsScreen/SpotAnnotationViews.h"
#include "KorvaneApp/SpotsScreen/SunArcView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace korvane {

namespace {

// Resolves the colour against the label and stores the plain result in its palette. The palette
// doesn't follow a later appearance change by itself, which is why restyle calls this again for
// each registered label.
void tint(QLabel* text, const DynamicColor& colour) {
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, colour.resolve(text));
    text->setPalette(palette);
}

// A photo tile: clicks on it open the photo.
class PhotoTileFilter : public QObject {
public:
    // The parent owns the filter, so passing the tile itself ties the filter's life to the tile it
    // watches.
    PhotoTileFilter(QObject* parent, std::function<void()> pressed)
        : QObject(parent)
        , pressed_(std::move(pressed)) {}
    // A mouse release inside the tile runs the callback. A release outside it, after the pointer
    // was dragged off, does nothing, as with a button. Both are consumed by returning true, while
    // other events go on to the tile.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                pressed_();
            }
            return true;
        }
        return false;
    }

private:
    std::function<void()> pressed_;
};

} // namespace

// Creates a label and registers it with its dynamic colour in tinted_. Text that should follow the
// appearance has to come through here, because restyle knows no other labels.
QLabel* SpotInspectorView::label(QWidget* parent, const QFont& font, const DynamicColor& colour, bool wraps) {
    auto* text = new QLabel(parent);
    text->setFont(font);
    text->setWordWrap(wraps);
    tint(text, colour);
    tinted_.emplace_back(text, colour);
    return text;
}

// Runs after an appearance change and recolours the registered labels in place, leaving their
// texts and the model alone.
void SpotInspectorView::restyle() {
    // showRows deletes its labels without unregistering them, so their QPointers are null by now.
    // They must go before the loop, since tint dereferences the pointer.
    std::erase_if(tinted_, [](const auto& entry) { return entry.first.isNull(); });
    for (const auto& [text, colour] : tinted_) {
        tint(text, colour);
    }
    // The background and the border are resolved while painting, so a repaint is enough to renew
    // them.
    update();
}

// The base class handles the event first and its result is what is returned; the recolouring is an
// extra step that doesn't mark the event as handled.
bool SpotInspectorView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (Appearance::affects(event)) {
        restyle();
    }
    return handled;
}

// Paints the background that shows through the unfilled scroll viewport and document, then a
// half-unit line along the left edge. The line comes second or the background would cover it.
void SpotInspectorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::background().resolve(this));
    painter.fillRect(QRectF(0, 0, 0.5, height()), Brand::border().resolve(this));
}

// The order matters: the widget pointers are unset until makeFrame and makeDocument have run,
// connectControls needs the buttons, and render touches nearly all of them. The observation is
// therefore set up last.
SpotInspectorView::SpotInspectorView(std::shared_ptr<SpotInspectorModel> model, Actions actions,
                                     QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , actions_(std::move(actions)) {
    makeFrame();
    makeDocument();
    connectControls();
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
}

// The scrolling pane of a place, and the message shown while no place is picked.
void SpotInspectorView::makeFrame() {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    empty_ = new StateMessageView("mappin.and.ellipse", "Pick a spot",
                                  "Choose a pin to plan the light there, or drop a pin anywhere on the map.",
                                  nullptr, this);
    // Both children share one grid cell, so either fills the whole pane. render keeps exactly one
    // of them visible.
    auto* root = new QGridLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll_, 0, 0);
    root->addWidget(empty_, 0, 0);
}

// The pane's document: the hero picture over the title, the day's sun plan, the photos taken
// there and the actions.
void SpotInspectorView::makeDocument() {
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it
    // and everything in it.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);
    hero_ = new RemoteImageView(content);
    hero_->setEmptyColor(Brand::surfaceMuted());
    // Takes no height until render finds a cover and gives the picture its size.
    hero_->setFixedHeight(0);
    column->addWidget(hero_);
    auto* main = new QVBoxLayout;
    main->setContentsMargins(18, 16, 18, 0);
    main->setSpacing(16);
    column->addLayout(main);

    // The order of these calls is the order of the sections from top to bottom.
    addTitle(content, main);
    addDayHeader(content, main);
    addPlan(content, main);
    addPhotos(content, main);
    addActions(content, main);
    column->addStretch(1);
    // The document gets its layout and sections before this call, because QScrollArea expects the
    // layout to be in place when the widget is set.
    scroll_->setWidget(content);
    // The scroll area fills its document with the stock palette; the pane paints its own.
    content->setAutoFillBackground(false);
}

void SpotInspectorView::addTitle(QWidget* content, QVBoxLayout* main) {
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(3);
    title_ = label(content, Brand::font(20, FontWeight::semibold()).qfont(), Brand::ink(), true);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    subtitle_ =
        label(content, Brand::font(12.5, FontWeight::regular()).qfont(), Brand::textSecondary(), true);
    subtitle_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titleBlock->addWidget(title_);
    titleBlock->addWidget(subtitle_);
    main->addLayout(titleBlock);
}

// The eyebrow and the day it plans, with Today and the steps to either side.
void SpotInspectorView::addDayHeader(QWidget* content, QVBoxLayout* main) {
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* eyebrow =
        label(content, Brand::monoFont(10.5, FontWeight::regular()).qfont(), Brand::textSecondary(), false);
    // Letter spacing is a property of the font, so the label's font is copied, changed and set
    // again.
    QFont eyebrowFont = eyebrow->font();
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.84);
    eyebrow->setFont(eyebrowFont);
    eyebrow->setText("SUN PLAN");
    header->addWidget(eyebrow);
    header->addStretch(1);
    today_ =
        new PillButton("Today", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small, content);
    previous_ = new QToolButton(content);
    previous_->setText("‹");
    previous_->setToolTip("Previous day");
    previous_->setAccessibleName("Previous day");
    next_ = new QToolButton(content);
    next_->setText("›");
    next_->setToolTip("Next day");
    next_->setAccessibleName("Next day");
    day_ = label(content, Brand::font(12.5, FontWeight::medium()).qfont(), Brand::ink(), false);
    day_->setAlignment(Qt::AlignCenter);
    auto* dayRow = new QHBoxLayout;
    dayRow->setSpacing(4);
    dayRow->addWidget(today_);
    dayRow->addWidget(previous_);
    dayRow->addWidget(day_);
    dayRow->addWidget(next_);
    header->addLayout(dayRow);
    main->addLayout(header);
    main->addSpacing(-8);
}

// The sun's arc, its times and the note under them.
void SpotInspectorView::addPlan(QWidget* content, QVBoxLayout* main) {
    arc_ = new SunArcView(content);
    arc_->setFixedHeight(120);
    main->addWidget(arc_);
    // The rows live in a box of their own so that showRows can hide the whole table at once, along
    // with the space it takes.
    timesBox_ = new QWidget(content);
    times_ = new QGridLayout(timesBox_);
    times_->setContentsMargins(0, 0, 0, 0);
    times_->setHorizontalSpacing(12);
    times_->setVerticalSpacing(9);
    main->addWidget(timesBox_);
    note_ = label(content, Brand::font(11.5, FontWeight::regular()).qfont(), Brand::textSecondary(), true);
    main->addWidget(note_);
}

// Up to eight photos taken there, each opening when clicked, and how their loading went.
void SpotInspectorView::addPhotos(QWidget* content, QVBoxLayout* main) {
    photoGrid_ = new QWidget(content);
    auto* grid = new QGridLayout(photoGrid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    // The eight tiles are made once and reused for every place. renderPhotos fills the first ones
    // and hides the rest, so no tile is created or deleted later.
    for (int i = 0; i < 8; ++i) {
        auto* tile = new RemoteImageView(photoGrid_);
        tile->setCornerRadius(6);
        tile->setEmptyColor(Brand::surfaceMuted());
        tile->setFixedSize(60, 60);
        tile->setCursor(Qt::PointingHandCursor);
        // The tile's index is captured, not a photo, because the photos change with each render.
        // The click looks up tilePhotos_ at that moment, and the bounds check covers a tile that
        // has no photo: with two photos, index 3 returns early.
        tile->installEventFilter(new PhotoTileFilter(tile, [this, i] {
            if (i >= static_cast<int>(tilePhotos_.size())) {
                return;
            }
            const auto& pin = model_->pin.get();
            if (pin && actions_.openPhoto) {
                actions_.openPhoto(tilePhotos_[i], *pin);
            }
        }));
        // Four tiles to a row: index 5 lands in row 1, column 1.
        grid->addWidget(tile, i / 4, i % 4);
        tiles_.push_back(tile);
    }
    main->addWidget(photoGrid_);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    photoStatus_ =
        label(content, Brand::font(12, FontWeight::regular()).qfont(), Brand::textSecondary(), true);
    photoRetry_ = new PillButton("Try Again", std::nullopt, PillButton::Tone::secondary,
                                 PillButton::Size::small, content);
    // The stretch gives the status text the spare width and keeps the retry button at its natural
    // size.
    statusRow->addWidget(photoStatus_, 1);
    statusRow->addWidget(photoRetry_);
    main->addLayout(statusRow);
}

void SpotInspectorView::addActions(QWidget* content, QVBoxLayout* main) {
    auto* actionRow = new QHBoxLayout;
    actionRow->setSpacing(8);
    tobrin_ = new PillButton("Plan with Tobrin", std::nullopt, PillButton::Tone::primary,
                             PillButton::Size::regular, content);
    maps_ = new PillButton("Open in Maps", std::nullopt, PillButton::Tone::secondary,
                           PillButton::Size::regular, content);
    actionRow->addWidget(tobrin_, 1);
    actionRow->addWidget(maps_);
    main->addLayout(actionRow);
}

// The handlers read the model when clicked instead of capturing a pin, so they act on the place
// selected at that time. Actions that were left empty are skipped.
void SpotInspectorView::connectControls() {
    connect(previous_, &QToolButton::clicked, this, [this] {
        // The model moves first, because announceDay reads the new day back from it.
        model_->shiftDay(-1);
        announceDay();
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        model_->shiftDay(1);
        announceDay();
    });
    connect(today_, &QAbstractButton::clicked, this, [this] {
        // The offset is written only when it differs, so no needless change is sent through the
        // model. The day is announced either way.
        if (model_->dayOffset.get() != 0) {
            model_->dayOffset.set(0);
        }
        announceDay();
    });
    connect(photoRetry_, &QAbstractButton::clicked, this, [this] { model_->retry(); });
    connect(tobrin_, &QAbstractButton::clicked, this, [this] {
        if (const auto& pin = model_->pin.get(); pin && actions_.askTobrin) {
            actions_.askTobrin(*pin, model_->photos());
        }
    });
    connect(maps_, &QAbstractButton::clicked, this, [this] {
        if (const auto& pin = model_->pin.get(); pin && actions_.openInMaps) {
            actions_.openInMaps(*pin, model_->title());
        }
    });
}

// Asks whether the message was explicitly hidden, not whether it is on screen, so the answer holds
// even while the pane itself isn't shown.
bool SpotInspectorView::showsPlace() const {
    return empty_->isHidden();
}
QString SpotInspectorView::emptyTitle() const {
    return QString::fromStdString(empty_->titleLabel()->text());
}
QString SpotInspectorView::titleText() const {
    return title_->text();
}
QString SpotInspectorView::dayText() const {
    return day_->text();
}

// Speaks the day's title to assistive technology. It is called from the day buttons and not from
// render, so a new pin or newly loaded photos don't cause an announcement. Without a day or a
// today key it stays silent.
void SpotInspectorView::announceDay() {
    const auto day = model_->sunDay();
    const auto today = model_->todayKey();
    if (day && today) {
        postAccessibilityAnnouncement(sunDayTitle(*day, *today, Text::Locale::current()), false);
    }
}

// Brings every part in line with the model and may run at any time, so each branch must also undo
// what an earlier run set, such as the hero of the previous place.
void SpotInspectorView::render() {
    const auto& pin = model_->pin.get();
    empty_->setVisible(!pin);
    scroll_->setVisible(pin.has_value());
    setAccessibleName(pin ? QString::fromStdString(model_->title()) : QString("Inspector"));
    // Without a pin the document is hidden, so its old contents may stay until the next place
    // replaces them.
    if (!pin) {
        return;
    }
    const auto cover = model_->cover();
    if (cover) {
        // spotCoverSource takes its picture from a pin, so the model's cover is put into a copy.
        // The model's own pin stays unchanged.
        SpotPin withCover = *pin;
        withCover.cover = cover;
        hero_->setSource(spotCoverSource(withCover));
        // The picture is 0.625 times as high as the pane is wide, with at least 280 assumed as
        // width: a pane of 400 gives 250, and one of 200 gives 175.
        hero_->setFixedHeight(static_cast<int>(std::max(width(), 280) * 0.625));
        hero_->show();
    } else {
        hero_->setSource(std::nullopt);
        hero_->setFixedHeight(0);
        hero_->hide();
    }
    title_->setText(QString::fromStdString(model_->title()));
    const std::string subtitle = model_->subtitle(Text::Locale::current());
    // The font is chosen on every render because the same label serves dropped pins and the other
    // kinds in turn.
    subtitle_->setFont(std::holds_alternative<SpotPin::Dropped>(pin->kind)
                           ? Brand::monoFont(12, FontWeight::regular()).qfont()
                           : Brand::font(12.5, FontWeight::regular()).qfont());
    subtitle_->setText(QString::fromStdString(subtitle));
    subtitle_->setVisible(!subtitle.empty());
    renderPlan();
    renderPhotos(*pin);
    // The title stays empty for a pin that is neither a spot nor shots. The button is hidden then
    // and its text left as it was.
    QString tobrinTitle;
    bool tobrinShown = true;
    if (std::holds_alternative<SpotPin::Spot>(pin->kind)) {
        tobrinTitle = "Plan with Tobrin";
    } else if (std::holds_alternative<SpotPin::Shots>(pin->kind)) {
        tobrinTitle = "Ask Tobrin";
        // For shots the button needs photos to hand over, so it appears once the model has some.
        tobrinShown = !model_->photos().empty();
    } else {
        tobrinShown = false;
    }
    if (!tobrinTitle.isEmpty() && tobrin_->text() != tobrinTitle) {
        tobrin_->setText(tobrinTitle);
    }
    tobrin_->setVisible(tobrinShown);
}

// Fills the day switcher, arc, table and note from one reading of the model's day. If the day or
// the today key is missing, the plan is emptied and hidden.
void SpotInspectorView::renderPlan() {
    const auto day = model_->sunDay();
    const int offset = model_->dayOffset.get();
    // Each button goes dead at its end of the range: at offset 366 Next is disabled while Previous
    // still works. Without a day both are disabled.
    previous_->setEnabled(day && offset > -366);
    next_->setEnabled(day && offset < 366);
    today_->setVisible(offset != 0);
    const auto today = model_->todayKey();
    const auto locale = Text::Locale::current();
    if (day && today) {
        const QString title = QString::fromStdString(sunDayTitle(*day, *today, locale));
        day_->setText(title);
        day_->setAccessibleName("Sun plan for " + title);
        arc_->show();
        arc_->setDay(*day);
        // The current instant belongs on the arc for today only, so any other offset clears it.
        arc_->now = offset == 0 ? std::optional<SunInstant>(std::chrono::system_clock::now()) : std::nullopt;
        arc_->update();
        showRows(sunPlanRows(*day, locale));
        // Collects up to two sentences, one on a day without sunrise or sunset and one on the time
        // zone. An ordinary day without a zone note leaves the list empty and hides the label.
        std::vector<std::string> parts;
        if (day->state == SunDay::State::polarDay) {
            parts.push_back("The sun stays up all day.");
        } else if (day->state == SunDay::State::polarNight) {
            parts.push_back("The sun stays below the horizon all day.");
        }
        if (const auto& zone = model_->timeZone.get()) {
            if (auto note = timeZoneNote(*zone, model_->zoneIsEstimate.get(), Text::TimeZone::current(),
                                         std::chrono::system_clock::now())) {
                parts.push_back(*note);
            }
        }
        std::string joined;
        for (const auto& part : parts) {
            // The space goes in front of every part but the first, so the text has none at either
            // end.
            joined += (joined.empty() ? "" : " ") + part;
        }
        note_->setText(QString::fromStdString(joined));
        note_->setVisible(!joined.empty());
    } else {
        day_->setText("Today");
        arc_->setDay(std::nullopt);
        arc_->hide();
        showRows({});
        note_->hide();
    }
}

// Rebuilds the table only when the rows differ. render runs for many reasons, and keeping the
// labels spares the work and preserves text a user has selected in them.
void SpotInspectorView::showRows(const std::vector<SunPlanRow>& rows) {
    // The count check lets an empty list through even when nothing was shown before, so that the
    // box still gets hidden.
    if (rows == shownRows_ && times_->count() > 0) {
        return;
    }
    shownRows_ = rows;
    while (times_->count() > 0) {
        // takeAt passes the layout item to the caller but leaves its widget alive, so both are
        // deleted. Deleting the labels also clears their entries in tinted_, which restyle drops
        // later.
        QLayoutItem* item = times_->takeAt(times_->count() - 1);
        delete item->widget();
        delete item;
    }
    timesBox_->setVisible(!rows.empty());
    int line = 0;
    for (const auto& row : rows) {
        auto* name =
            label(timesBox_, Brand::font(13, FontWeight::regular()).qfont(), Brand::textSecondary(), false);
        name->setText(QString::fromStdString(row.label));
        auto* value = label(
            timesBox_, Brand::monoFont(13, row.golden ? FontWeight::medium() : FontWeight::regular()).qfont(),
            row.golden ? Brand::accentText() : Brand::ink(), false);
        value->setText(QString::fromStdString(row.value));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The value is read out together with its label, since the two are separate widgets.
        value->setAccessibleName(QString::fromStdString(row.label + ": " + row.value));
        times_->addWidget(name, line, 0);
        times_->addWidget(value, line, 1);
        ++line;
    }
}

// Stores the photos before filling the tiles, so that a click finds the same photo at an index as
// the tile shows. Photos past the eighth stay in the list but have no tile.
void SpotInspectorView::renderPhotos(const SpotPin& pin) {
    tilePhotos_ = model_->photos();
    photoGrid_->setVisible(!tilePhotos_.empty());
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (i < tilePhotos_.size()) {
            const auto& photo = tilePhotos_[i];
            RemoteImageSource source;
            source.url = photo.cover.url;
            source.blurhash = photo.cover.blurhash;
            source.rotation = photo.cover.rotation;
            source.aspect = photo.cover.aspect;
            tiles_[i]->setSource(source);
            tiles_[i]->setToolTip(QString::fromStdString(photo.title));
            tiles_[i]->setAccessibleName(QString::fromStdString("Open " + photo.title));
            tiles_[i]->show();
        } else {
            // An unused tile also loses its source and names, so nothing of the previous place
            // remains in it.
            tiles_[i]->setSource(std::nullopt);
            tiles_[i]->setToolTip({});
            tiles_[i]->setAccessibleName({});
            tiles_[i]->hide();
        }
    }
    // Loading is mentioned only while there is no detail yet; a reload over existing detail stays
    // quiet. Dropped pins never show it.
    const bool loading = model_->isLoadingDetail.get() && !model_->detail.get() &&
                         !std::holds_alternative<SpotPin::Dropped>(pin.kind);
    const auto& failure = model_->detailFailure.get();
    // A failure takes precedence over loading, and it alone brings up the retry button.
    if (failure) {
        photoStatus_->setText(QString::fromStdString(*failure));
        photoStatus_->show();
    } else if (loading) {
        photoStatus_->setText("Loading photos…");
        photoStatus_->show();
    } else {
        photoStatus_->setText({});
        photoStatus_->hide();
    }
    photoRetry_->setVisible(failure.has_value());
}

} // namespace korvane
