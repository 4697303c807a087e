/*
 * Builds the upload island, fills it from a summary, and moves it between its collapsed row and
 * its open details. Data comes in through apply(), which stores the summary, writes it to the
 * child widgets in render() and places them in relayout(). The pointer goes to the hover object,
 * which asks the owner for a change of state and has showExpanded() draw it. Resting values are
 * set at once while the animators supply the values in between, so layout and painting read the
 * shown value and not the resting one. A frame of the height animation repeats the whole layout,
 * while the fades and the slide touch just opacity and offset.
 */
#include "KorvaneApp/Surfaces/UploadIslandView.h"

#include "KorvaneApp/Surfaces/UploadIslandBarView.h"
#include "KorvaneApp/Surfaces/UploadIslandPalette.h"
#include "KorvaneApp/Surfaces/UploadIslandPanel.h"
#include "KorvaneApp/Widgets/PageDocumentView.h"
#include "UI/Accessibility.h"
#include "UI/Font.h"
#include "UI/ImageView.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <map>

namespace korvane {

namespace {

// Shared by the height, the corner radius and the slide of the details, so that they ease alike.
constexpr TimingCurve islandCurve{0.32, 0.72, 0, 1};

// Runs on every animation frame, so the widget's effect is made once and then reused. The widget
// owns the effect it is given.
void setOpacity(QWidget& widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

QColor toneColor(UploadPresenter::Tone tone) {
    switch (tone) {
    case UploadPresenter::Tone::accent:
        return UploadIslandPalette::accent();
    case UploadPresenter::Tone::warning:
        return UploadIslandPalette::warning();
    case UploadPresenter::Tone::quiet:
        return UploadIslandPalette::secondaryText();
    }
    // Reached only by a value outside the named tones, which is then drawn as quiet.
    return UploadIslandPalette::secondaryText();
}

// The width is cut to whole pixels, 80.9 to 80, so the shortened text does not pass a fractional
// frame.
QString elided(const QLabel& label, const std::string& text, double width) {
    return label.fontMetrics().elidedText(QString::fromStdString(text), Qt::ElideRight,
                                          static_cast<int>(width));
}

} // namespace

IslandShapeView::IslandShapeView(bool roundsTop, QWidget* parent)
    : QWidget(parent)
    , roundsTop_(roundsTop)
    , animations_(this) {
    // The mask depends on the animated radius, so it has to be rebuilt on each frame and not just
    // when the radius is set.
    animations_.onFrame = [this] { updateMask(); };
    // Before anything asks for the accessible interface, which is made once per widget.
    AccessibilityTraits traits;
    traits.role = QAccessible::Button;
    // Succeeds only when someone listens.
    traits.press = [this] {
        if (!onPress) {
            return false;
        }
        onPress();
        return true;
    };
    Accessibility::setTraits(this, std::move(traits));
    setAccessibleName(QStringLiteral("Korvane"));
}

// The radius on screen at this moment; radius_ is the resting value and is passed as the fallback
// for when nothing is running.
double IslandShapeView::cornerRadius() const {
    return animations_.presentation("cornerRadius", radius_);
}

// The start is read before radius_ changes, since cornerRadius() falls back on it. A change that
// comes midway, say at 21 on the way from 18 to 24, therefore starts from 21. With no distance to
// cover the animation is dropped and the new radius holds at once.
void IslandShapeView::setCornerRadius(double radius, bool animated) {
    const double from = cornerRadius();
    radius_ = radius;
    if (animated && from != radius) {
        animations_.add("cornerRadius", Animation{"cornerRadius", {from}, {radius}, 0.3, islandCurve});
    } else {
        animations_.remove("cornerRadius");
    }
    updateMask();
}

void IslandShapeView::resizeEvent(QResizeEvent*) {
    updateMask();
}

// The widget's own mask moves along with it, but the panel's cut is in the panel's coordinates and
// would stay at the old place.
void IslandShapeView::moveEvent(QMoveEvent*) {
    updateMask();
}

void IslandShapeView::updateMask() {
    const double r = cornerRadius();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), r, r);
    if (!roundsTop_) { // the upper edge meets the top of the display: square upper corners
        // Covers the two upper corners with a plain strip one pixel deeper than the radius: with a
        // radius of 18 it is 19 high, or the full height if the island is lower than that.
        path.addRect(QRectF(0, 0, width(), std::min<double>(height(), r + 1)));
    }
    // simplified() merges the strip with the rounded shape first. Under the path's odd-even
    // filling their overlap would otherwise count as a hole.
    const QRegion shape(path.simplified().toFillPolygon().toPolygon());
    setMask(shape);
    // In a window of another kind the cast gives null and only the widget's own mask applies.
    if (auto* panel = dynamic_cast<UploadIslandPanel*>(window())) {
        panel->shapeTo(shape.translated(mapTo(panel, QPoint(0, 0))));
    }
    update();
}

void IslandShapeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole rectangle is filled; the rounded outline comes from the mask alone.
    painter.fillRect(rect(), Qt::black);
}

UploadIslandSpinnerView::UploadIslandSpinnerView(QWidget* parent)
    : QWidget(parent)
    , animations_(this) {}

// render() asks for this with each new summary, so a turn already running is left alone instead of
// starting over from 0. Where motion is not allowed the arc stands still at angle 0.
void UploadIslandSpinnerView::setSpinning(bool spinning) {
    if (spinning && motionAllowed(this)) {
        if (!animations_.contains("rotation")) {
            Animation turn{"transform.rotation", {0}, {360}, 1.0};
            turn.repeatCount = Animation::repeatsForever;
            animations_.add("rotation", turn);
        }
    } else {
        animations_.remove("rotation");
    }
    update();
}

void UploadIslandSpinnerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double angle = animations_.presentation("rotation", 0);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle);
    QPen pen(UploadIslandPalette::primaryText(), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // In a 14-point box the radius is 7 - 1.5 = 5.5; half the pen adds 0.8, so the stroke ends at
    // 6.3 and stays inside the box.
    const double r = std::min(width(), height()) / 2.0 - 1.5;
    // Qt counts arcs in sixteenths of a degree, with negative spans running clockwise. This one
    // starts at twelve o'clock and ends at nine, leaving a quarter open.
    painter.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 90 * 16, -270 * 16);
}

UploadIslandView::UploadIslandView(const UploadIslandGeometry& geometry, Actions actions, Clock& clock,
                                   QWidget* parent)
    : QWidget(parent)
    , actions_(std::move(actions))
    , geometry_(geometry)
    , heightAnimations_(this)
    , trackAnimations_(this)
    , detailsAnimations_(this) {
    // Without tracking, Qt sends a widget mouse moves only while a button is held, and hovering is
    // found from moves without one. The nested containers below need it for the same reason.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // The three callbacks read the state the owner has set, ask the owner for a new one, and draw
    // one. Asking does not change viewportExpanded_ here: that happens in apply() and reset().
    hover_ =
        UploadIslandHover::make({[this] { return viewportExpanded_; },
                                 [this](bool expanded) {
                                     if (actions_.setExpanded) {
                                         actions_.setExpanded(expanded);
                                     }
                                 },
                                 [this](bool expanded, bool animated) { showExpanded(expanded, animated); }},
                                clock);

    island_ = new IslandShapeView(geometry.style == UploadIslandGeometry::Style::pill, this);
    island_->setMouseTracking(true);
    // Gives an accessible press the same effect as a mouse click, which arrives through
    // mouseReleaseEvent().
    island_->onPress.subscribe(lifetime_, [this] {
        if (actions_.open) {
            actions_.open();
        }
    });
    content_ = new FlippedView(island_);
    content_->setMouseTracking(true);

    glyph_ = new ImageView(content_);
    spinner_ = new UploadIslandSpinnerView(content_);
    spinner_->hide();
    const QFont row = Font::system(12, FontWeight::semibold()).qfont();
    headline_ = UploadIslandPalette::makeLabel(content_, row, UploadIslandPalette::primaryText());
    figure_ = UploadIslandPalette::makeLabel(
        content_, Font::system(12, FontWeight::semibold()).withTabularDigits().qfont(),
        UploadIslandPalette::secondaryText());
    figure_->setAlignment(Qt::AlignCenter);
    track_ = new UploadIslandBarView(content_);
    Accessibility::setElement(track_, false);

    details_ = new FlippedView(content_);
    details_->setMouseTracking(true);
    const QFont small = Font::system(11, FontWeight::regular()).qfont();
    eyebrow_ = UploadIslandPalette::makeLabel(details_, Font::system(11, FontWeight::semibold()).qfont(),
                                              UploadIslandPalette::secondaryText());
    detailText_ = UploadIslandPalette::makeLabel(details_, small, UploadIslandPalette::primaryText());
    // measure() finds this label's height with the same wrapping and left alignment; a change to
    // one needs the same change to the other, or the text and its frame disagree.
    detailText_->setWordWrap(true);
    detailText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bodyBar_ = new UploadIslandBarView(details_);
    bodyBar_->setCornerRadius(1.5);
    speed_ = UploadIslandPalette::makeLabel(
        details_, Font::system(11, FontWeight::regular()).withTabularDigits().qfont(),
        UploadIslandPalette::secondaryText());
    QFont header = Font::system(9, FontWeight::semibold()).qfont();
    header.setLetterSpacing(QFont::AbsoluteSpacing, 0.72);
    nowHeader_ = UploadIslandPalette::makeLabel(details_, header, UploadIslandPalette::tertiaryText());
    // The words are string views, which need not end in a zero, so their length is passed along.
    nowHeader_->setText(
        QString::fromUtf8(UploadIslandModel::Words::uploadingNow.data(),
                          static_cast<qsizetype>(UploadIslandModel::Words::uploadingNow.size()))
            .toUpper());
    idle_ = UploadIslandPalette::makeLabel(details_, small, UploadIslandPalette::primaryText());
    hint_ = UploadIslandPalette::makeLabel(details_, Font::system(10, FontWeight::regular()).qfont(),
                                           UploadIslandPalette::secondaryText());
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setText(QString::fromUtf8(UploadIslandModel::Words::openHint.data(),
                                     static_cast<qsizetype>(UploadIslandModel::Words::openHint.size())));
    // The order is fixed by render(), which writes to the counters by index: 0 for uploaded, 1 for
    // to go, 2 for attention.
    const std::array<std::string_view, 3> captions{UploadIslandModel::Words::uploaded,
                                                   UploadIslandModel::Words::toGo,
                                                   UploadIslandModel::Words::needAttention};
    for (std::size_t i = 0; i < 3; ++i) {
        stats_[i] = new UploadIslandStatView(std::string(captions[i]), details_);
    }

    auto frame = [this] { applyFrameValues(); };
    // A new height moves the frames inside the island, so it needs the full layout. The other two
    // animators change values that applyFrameValues() can set alone.
    heightAnimations_.onFrame = [this] { relayout(); };
    trackAnimations_.onFrame = frame;
    detailsAnimations_.onFrame = frame;
    // There is no summary yet, so this pass works with an empty measurement and leaves the texts
    // untouched.
    relayout();
}

// The hover object's callbacks hold this view, so it is reset while the members they use still
// exist.
UploadIslandView::~UploadIslandView() {
    hover_->reset();
}

// The value on screen, with the resting one as fallback. showExpanded() starts its fades from
// here, so one that is turned around midway goes on from what is seen.
double UploadIslandView::shownTrackOpacity() const {
    return trackAnimations_.presentation("opacity", trackOpacity_);
}

double UploadIslandView::shownDetailsOpacity() const {
    return detailsAnimations_.presentation("opacity", detailsOpacity_);
}

double UploadIslandView::shownDetailsOffset() const {
    return detailsAnimations_.presentation("slide", detailsOffset_);
}

// The order matters. render() brings the tiles and texts up to date, relayout() measures and
// counts them, and showExpanded() then takes the open height from that fresh layout.
void UploadIslandView::apply(const UploadIslandModel::Summary& summary, const UploadIslandGeometry& geometry,
                             bool expanded) {
    summary_ = summary;
    geometry_ = geometry;
    const bool was = viewportExpanded_;
    viewportExpanded_ = expanded;
    render();
    relayout();
    // The owner's answer may come after the pointer has left, so the details open only if it is
    // still hovering; a change to collapsed closes them either way. If the state did not change,
    // relayout() has already fitted the height to the new content.
    if (was != viewportExpanded_) {
        showExpanded(hover_->hovering() && viewportExpanded_, true);
    }
}

// Collapses at once, without animation. The summary stays, so the row keeps its last content until
// the next apply().
void UploadIslandView::reset() {
    hover_->reset();
    viewportExpanded_ = false;
    showExpanded(false, false);
}

// Needs summary_ to be set, which apply() does just before. The texts are written uncut here, and
// relayout() has to follow to shorten them to their frames.
void UploadIslandView::render() {
    const UploadIslandModel::Summary& s = *summary_;
    const QColor tone = toneColor(s.tone);
    if (s.glyph == UploadPresenter::Glyph::spinner) {
        glyph_->hide();
        spinner_->show();
        spinner_->setSpinning(true);
    } else {
        // The spinner and the glyph share one frame, so one is hidden when the other is shown. The
        // turn is stopped as well, or its animation would run on behind a hidden widget.
        spinner_->setSpinning(false);
        spinner_->hide();
        glyph_->show();
        glyph_->setImage(UploadIslandPalette::glyphImage(s.glyph));
        glyph_->setTint(DynamicColor(tone));
    }
    headline_->setText(QString::fromStdString(s.headline));
    figure_->setText(QString::fromStdString(s.figure));
    // On a warning the figure takes the primary text colour, not the warning colour; that tone is
    // carried by the glyph.
    UploadIslandPalette::setTextColor(
        *figure_, s.tone == UploadPresenter::Tone::accent    ? UploadIslandPalette::accent()
                  : s.tone == UploadPresenter::Tone::warning ? UploadIslandPalette::primaryText()
                                                             : UploadIslandPalette::secondaryText());
    island_->setToolTip(QString::fromStdString(s.line));
    track_->setBar(s.bar);
    bodyBar_->setBar(s.bar);
    eyebrow_->setText(QString::fromStdString(s.label));
    // While checking, the detail text takes the place of the counters, the speed and the idle
    // line.
    const bool checking = s.phase == UploadIslandModel::Phase::checking;
    detailText_->setVisible(checking);
    detailText_->setText(QString::fromStdString(s.detail));
    for (auto* stat : stats_) {
        stat->setVisible(!checking);
    }
    speed_->setVisible(!checking);
    stats_[0]->setValue(s.uploaded, false);
    stats_[1]->setValue(s.toGo, false);
    stats_[2]->setValue(s.attention, s.attention > 0);
    speed_->setText(QString::fromStdString(s.speed));
    nowHeader_->setVisible(!s.activeItems.empty());
    idle_->setText(QString::fromStdString(s.idle));
    // The idle line stands in for the tiles, so it shows only when there are none and no check is
    // running.
    idle_->setVisible(!checking && s.activeItems.empty());
    updateTiles();
    const QString spoken = QString::fromStdString(UploadIslandModel::spokenSummary(s));
    // Setting the name reports a change to assistive technology, so it is set only when the words
    // differ; otherwise each summary could be announced again.
    if (island_->accessibleName() != spoken) {
        island_->setAccessibleName(spoken);
    }
}

// Only the ids, the statuses and their order count as a change. When they match, the tiles are
// left as they are, which keeps frequent summaries cheap.
void UploadIslandView::updateTiles() {
    const std::vector<UploadIslandModel::Item>& items = summary_->activeItems;
    bool same = items.size() == thumbnails_.size();
    for (std::size_t i = 0; same && i < items.size(); ++i) {
        same = thumbnails_[i]->itemID() == items[i].id && thumbnails_[i]->status() == items[i].status;
    }
    if (same) {
        return;
    }
    // Old tiles are looked up by id so that a thumbnail already loaded, or still loading, survives
    // a change of the list. With tiles A, B, C and items B, C, D, the tiles B and C are kept, D is
    // made and A is deleted. The map holds one tile per id, so ids have to be unique within the
    // list.
    std::map<std::string, UploadIslandThumbnailView*> pool;
    for (auto* tile : thumbnails_) {
        pool[tile->itemID()] = tile;
    }
    std::vector<UploadIslandThumbnailView*> next;
    for (const auto& item : items) {
        UploadIslandThumbnailView* tile = nullptr;
        if (auto found = pool.find(item.id); found != pool.end()) {
            tile = found->second;
            // Whatever stays in the pool is deleted below, so a tile in use has to leave it here.
            pool.erase(found);
        } else {
            tile = new UploadIslandThumbnailView(item, actions_.thumbnail, details_);
            // A child added to a parent that is already visible stays hidden until it is shown.
            tile->show();
        }
        tile->setStatus(item.status);
        tile->setLabel(UploadIslandModel::itemLine(item));
        next.push_back(tile);
    }
    for (auto& [id, tile] : pool) {
        delete tile;
    }
    thumbnails_ = std::move(next);
}

// Switches what is drawn, not what the owner has set. Calling it with the state already shown does
// nothing, so a running animation is not restarted.
void UploadIslandView::showExpanded(bool expanded, bool animated) {
    if (expanded == shownExpanded_) {
        return;
    }
    animated = animated && motionAllowed(this);
    // The starting values are read before the resting ones change, as the shown values fall back
    // on those and would otherwise equal the targets.
    const double fromHeight = island_->height();
    const double fromTrack = shownTrackOpacity();
    const double fromDetails = shownDetailsOpacity();
    shownExpanded_ = expanded;
    trackOpacity_ = expanded ? 0 : 1;
    detailsOpacity_ = expanded ? 1 : 0;
    detailsOffset_ = expanded ? 0 : -6;
    island_->setCornerRadius(expanded ? 24 : 18, animated);
    const double toHeight = expanded ? openHeight() : geometry_.collapsedHeight();
    if (animated) {
        heightAnimations_.add("height",
                              Animation{"bounds.height", {fromHeight}, {toHeight}, 0.3, islandCurve});
        trackAnimations_.add("opacity", Animation{"opacity", {fromTrack}, {trackOpacity_}, 0.14});
        // When opening, the fade waits 0.09 and lasts 0.18, ending at 0.27, just before the height
        // is done at 0.3. When closing it starts at once and lasts 0.14, so the details are gone
        // before the island has shrunk.
        Animation fade{"opacity", {fromDetails}, {detailsOpacity_}, expanded ? 0.18 : 0.14};
        fade.delay = expanded ? 0.09 : 0;
        // detailsOpacity_ already holds the end value. The start value has to be held through the
        // delay, or the details would appear in full and then fade in from nothing.
        fade.fillsBackwards = true;
        detailsAnimations_.add("opacity", fade);
        Animation slide{"transform.translation.y",
                        {expanded ? -6.0 : 0.0},
                        {detailsOffset_},
                        expanded ? 0.24 : 0.14,
                        islandCurve};
        // 0.06 of waiting and 0.24 of movement let the slide end together with the height at 0.3.
        slide.delay = expanded ? 0.06 : 0;
        slide.fillsBackwards = true;
        detailsAnimations_.add("slide", slide);
    } else {
        // With the animations gone the shown values are the resting ones, so the layout below
        // lands directly on the final state.
        heightAnimations_.removeAll();
        trackAnimations_.removeAll();
        detailsAnimations_.removeAll();
    }
    relayout();
    update();
}

void UploadIslandView::resizeEvent(QResizeEvent*) {
    relayout();
}

// Measures the full texts of the summary and not those in the labels, which relayout() may have
// cut; measuring those would keep a text short even after there is room again. The header and the
// hint are not cut there, so their labels can be asked. Before the first summary the result is
// empty.
UploadIslandLayout::Fit UploadIslandView::measure() const {
    UploadIslandLayout::Fit fit;
    if (!summary_) {
        return fit;
    }
    const UploadIslandModel::Summary& s = *summary_;
    auto width = [](const QLabel& label, const std::string& text) {
        return UploadIslandPalette::textWidth(label, QString::fromStdString(text));
    };
    auto line = [](const QLabel& label) -> double { return label.fontMetrics().height(); };
    fit.headline = width(*headline_, s.headline);
    fit.figure = width(*figure_, s.figure);
    fit.rowLine = std::max(line(*headline_), line(*figure_));
    fit.eyebrow = width(*eyebrow_, s.label);
    fit.eyebrowLine = line(*eyebrow_);
    fit.speed = width(*speed_, s.speed);
    fit.speedLine = line(*speed_);
    fit.nowHeader = UploadIslandPalette::textWidth(*nowHeader_, nowHeader_->text());
    fit.nowHeaderLine = line(*nowHeader_);
    fit.idle = s.activeItems.empty() ? width(*idle_, s.idle) : 0;
    fit.idleLine = line(*idle_);
    fit.hint = UploadIslandPalette::textWidth(*hint_, hint_->text());
    fit.hintLine = line(*hint_);
    // One size serves the three counters: the widest and the tallest any of them needs.
    for (const UploadIslandStatView* stat : stats_) {
        const QSizeF needed = stat->neededSize();
        fit.stat = std::max(fit.stat, needed.width());
        fit.statHeight = std::max(fit.statHeight, needed.height());
    }
    const QFontMetrics detail = detailText_->fontMetrics();
    const QString text = QString::fromStdString(s.detail);
    // The height depends on where the lines break, so the layout gets a function of the width. It
    // holds copies of the metrics and the text, not references to this view. The rectangle is so
    // high that only the width limits the text.
    fit.detailHeight = [detail, text](double width) -> double {
        return detail
            .boundingRect(QRect(0, 0, static_cast<int>(width), 100000), Qt::TextWordWrap | Qt::AlignLeft,
                          text)
            .height();
    };
    return fit;
}

// Relies on the details height of the last relayout(), so the content has to be laid out before
// this is asked.
double UploadIslandView::openHeight() const {
    return geometry_.collapsedHeight() + layout_.detailsHeight;
}

void UploadIslandView::relayout() {
    const bool checking = summary_ && summary_->phase == UploadIslandModel::Phase::checking;
    const int tiles = static_cast<int>(thumbnails_.size());
    const UploadIslandLayout::Fit fit = measure();
    // The open height follows what the details need, so the drawn height is found from it.
    const double open =
        geometry_.collapsedHeight() +
        UploadIslandLayout::compute(geometry_, width(), 0, checking, tiles, fit).detailsHeight;
    const double target = shownExpanded_ ? open : geometry_.collapsedHeight();
    const double height = heightAnimations_.presentation("height", target);
    layout_ = UploadIslandLayout::compute(geometry_, width(), height, checking, tiles, fit);
    island_->setGeometry(layout_.island.toRect());
    // Positions inside the content are relative to the island, so it starts at 0, 0 whatever the
    // island's own offset in the panel.
    content_->setGeometry(QRect(QPoint(0, 0), layout_.island.size().toSize()));
    glyph_->setGeometry(layout_.glyph.toRect());
    spinner_->setGeometry(layout_.glyph.toRect());
    headline_->setGeometry(layout_.headline.toRect());
    figure_->setGeometry(layout_.figure.toRect());
    track_->setGeometry(layout_.track.toRect());
    eyebrow_->setGeometry(layout_.eyebrow.toRect());
    detailText_->setGeometry(layout_.detailText.toRect());
    for (std::size_t i = 0; i < 3; ++i) {
        stats_[i]->setGeometry(layout_.stats[i].toRect());
    }
    bodyBar_->setGeometry(layout_.bodyBar.toRect());
    speed_->setGeometry(layout_.speed.toRect());
    nowHeader_->setGeometry(layout_.nowHeader.toRect());
    for (std::size_t i = 0; i < thumbnails_.size(); ++i) {
        thumbnails_[i]->setGeometry(layout_.thumbnails[i].toRect());
    }
    hint_->setGeometry(layout_.hint.toRect());
    idle_->setGeometry(layout_.idle.toRect());
    // The cut starts again from the summary's full text on each pass, so letters return when a
    // frame grows.
    if (summary_) {
        // Every one-line text ends in an ellipsis where its frame ends, never cut through a letter.
        headline_->setText(elided(*headline_, summary_->headline, layout_.headline.width()));
        figure_->setText(elided(*figure_, summary_->figure, layout_.figure.width()));
        eyebrow_->setText(elided(*eyebrow_, summary_->label, layout_.eyebrow.width()));
        speed_->setText(elided(*speed_, summary_->speed, layout_.speed.width()));
        idle_->setText(elided(*idle_, summary_->idle, layout_.idle.width()));
    }
    applyFrameValues();
    update();
}

// Serves both the frames of the fades and the end of relayout(). The offset is added to the
// layout's own position each time and not to the current geometry, so repeated frames do not add
// up.
void UploadIslandView::applyFrameValues() {
    setOpacity(*track_, shownTrackOpacity());
    setOpacity(*details_, shownDetailsOpacity());
    QRectF details = layout_.details.translated(0, shownDetailsOffset());
    details_->setGeometry(details.toRect());
}

void UploadIslandView::paintEvent(QPaintEvent*) {
    const double opacity = shadowOpacity();
    if (opacity <= 0) {
        return;
    }
    // The island's own soft shadow, below it (radius 30, 22 down), in the panel's margin.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF shape = QRectF(island_->geometry()).translated(0, 22);
    constexpr int steps = 10;
    // Ten rounded shapes stacked from the largest spread, 30, down to 3 imitate a blur: the outer
    // rim is covered by one layer, the middle by ten. With an opacity of 0.5 each layer has an
    // alpha of 0.025, and ten together reach about 0.22.
    for (int i = steps; i > 0; --i) {
        const double spread = 30.0 * i / steps;
        QColor color(0, 0, 0);
        color.setAlphaF(static_cast<float>(opacity / steps * 0.5));
        painter.setBrush(color);
        const double r = island_->cornerRadius() + spread;
        painter.drawRoundedRect(shape.adjusted(-spread, -spread, spread, spread), r, r);
    }
}

// The view is larger than the island, so entering is judged by the island's rectangle as currently
// drawn. Just the crossings are passed on, not each move.
void UploadIslandView::mouseMoveEvent(QMouseEvent* event) {
    const bool inside = layout_.island.contains(event->position());
    if (inside != pointerInside_) {
        pointerInside_ = inside;
        if (inside) {
            pointerEntered();
        } else {
            pointerExited();
        }
    }
    QWidget::mouseMoveEvent(event);
}

// The pointer can leave the window straight from the island, with no move outside it to notice.
// The check keeps this to one exit for each entry.
void UploadIslandView::leaveEvent(QEvent*) {
    if (pointerInside_) {
        pointerInside_ = false;
        pointerExited();
    }
}

void UploadIslandView::mouseReleaseEvent(QMouseEvent* event) {
    // A click in the panel's transparent margin is no click on the island.
    if (layout_.island.contains(event->position()) && actions_.open) {
        actions_.open();
    }
}

// Nothing opens here directly: the hover object answers through the callbacks given to it in the
// constructor.
void UploadIslandView::pointerEntered() {
    hover_->pointerEntered();
}

void UploadIslandView::pointerExited() {
    hover_->pointerExited();
}

} // namespace korvane
