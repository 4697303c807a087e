#include "KorvaneApp/UploadsScreen/UploadListView.h"

#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"
#include "Imaging/Bitmap.h"
#include "KorvaneApp/Runtime/MenuAction.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/UploadThumbnails.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadText.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace korvane {

using namespace UploadEntries;
using UploadPresenter::RowIcon;
using UploadPresenter::StatusTone;
using UploadScreenRules::GroupPart;

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Rows repaint up to ten times a second while uploads tick: the Qt fonts and the rendered symbols
// they draw are made once and kept.
const QFont& qfontOf(const Font& font) {
    static std::map<std::tuple<std::string, double, double, bool, int>, QFont> fonts;
    const auto key = std::tuple(font.postScriptName(), font.pointSize(), font.weight().value,
                                font.tabularDigits(), static_cast<int>(font.face()));
    auto found = fonts.find(key);
    if (found == fonts.end())
        found = fonts.emplace(key, font.qfont()).first;
    return found->second;
}

void drawText(QPainter& painter, const QRectF& rect, const std::string& text, const Font& font,
              const QColor& color, Qt::TextElideMode elide = Qt::ElideRight,
              int flags = Qt::AlignLeft | Qt::AlignVCenter) {
    const QFont& qfont = qfontOf(font);
    painter.setFont(qfont);
    painter.setPen(color);
    const QString elided = QFontMetrics(qfont).elidedText(qs(text), elide, static_cast<int>(rect.width()));
    painter.drawText(rect, flags | Qt::TextSingleLine, elided);
}

const char* symbolOf(RowIcon icon) {
    switch (icon) {
    case RowIcon::circle:
        return "circle";
    case RowIcon::clock:
        return "clock";
    case RowIcon::check:
        return "checkmark";
    case RowIcon::alert:
        return "exclamationmark.circle";
    case RowIcon::pauseCircle:
        return "pause.circle";
    case RowIcon::slash:
        return "nosign";
    case RowIcon::copy:
        return "doc.on.doc";
    case RowIcon::spinner:
        return "arrow.trianglehead.2.clockwise";
    case RowIcon::bar:
        break;
    }
    return nullptr;
}

const DynamicColor& textTone(StatusTone tone) {
    return tone == StatusTone::accent    ? UploadStyle::accentText()
           : tone == StatusTone::warning ? UploadStyle::warningText()
                                         : Brand::textSecondary();
}
const DynamicColor& symbolTone(StatusTone tone) {
    return tone == StatusTone::accent    ? UploadStyle::accent()
           : tone == StatusTone::warning ? UploadStyle::warning()
                                         : SystemColor::secondaryLabel();
}

void drawSymbol(QPainter& painter, const char* name, const QPointF& centre, double size, const QColor& tint,
                FontWeight weight = FontWeight::semibold()) {
    if (!name)
        return;
    static std::map<std::tuple<std::string, double, double, QRgb, double>, QImage> rendered;
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const auto key = std::tuple(std::string(name), size, weight.value, tint.rgba(), scale);
    auto found = rendered.find(key);
    if (found == rendered.end()) {
        QImage image;
        if (auto symbol = SymbolImage::named(name, size, weight)) {
            image = symbol->render(scale, tint);
            image.setDevicePixelRatio(scale);
        }
        found = rendered.emplace(key, std::move(image)).first;
    }
    const QImage& image = found->second;
    if (image.isNull())
        return;
    const QSizeF s = image.deviceIndependentSize();
    painter.drawImage(QRectF(centre.x() - s.width() / 2, centre.y() - s.height() / 2, s.width(), s.height()),
                      image);
}

void drawDisclosure(QPainter& painter, const QPointF& centre, bool expanded, const QColor& color) {
    drawSymbol(painter, expanded ? "chevron.down" : "chevron.right", centre, 10, color);
}

// ---- Cells

class UploadFileCell final : public UploadEntryCell {
public:
    UploadFileCell()
        : animations_(this) {
        setObjectName("upload-file");
        action_ =
            new PillButton("", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small, this);
        action_->hide();
        more_ = new PillButton("", "ellipsis", PillButton::Tone::plain, PillButton::Size::small, this);
        more_->setToolTip(qs(std::string(UploadPresenter::Page::moreActions)));
        setMoreShown();
        QObject::connect(action_, &QAbstractButton::clicked, this, [this] {
            if (entry_)
                onAction(*entry_);
        });
        QObject::connect(more_, &QAbstractButton::clicked, this, [this] {
            if (entry_)
                onMore(*entry_, more_);
        });
        spinner_ = new SpinnerView(12, 2.5, 5, 1.4, 8, this);
        spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
        spinner_->hide();
        Accessibility::setTraits(
            this,
            {.role = QAccessible::Cell,
             .label = [this] { return entry_ ? UploadPresenter::Page::rowLabel(*entry_) : std::string(); },
             .help = [this] { return entry_ ? entry_->status->tip.value_or("") : std::string(); },
             .showMenu =
                 [this] {
                     if (!entry_)
                         return false;
                     onMore(*entry_, this);
                     return true;
                 }});
    }

    std::function<void(const RowEntry&)> onAction = [](const RowEntry&) {};
    std::function<void(const RowEntry&, QWidget*)> onMore = [](const RowEntry&, QWidget*) {};
    std::shared_ptr<UploadThumbnails> thumbnails;

    void configure(const Entry& entry) override {
        const auto* row = std::get_if<RowEntry>(&entry);
        if (!row)
            return;
        ++configurations_;
        const bool sameItem = entry_ && entry_->item->id == row->item->id;
        animateBar(sameItem ? barValue(*entry_) : std::nullopt, barValue(*row));
        entry_ = *row;
        if (!sameItem || loading_ != row->item->id)
            showThumbnail();
        if (row->status->action) {
            action_->show();
            if (action_->title() != row->status->action->label)
                action_->setTitle(row->status->action->label);
        } else {
            action_->hide();
        }
        more_->setAccessibleName(qs(UploadPresenter::Page::moreActionsLabel(row->item->name)));
        showIndicator();
        placeButtons();
        update();
    }
    void setSelected(bool selected) override {
        UploadEntryCell::setSelected(selected);
        setMoreShown();
    }
    const std::optional<RowEntry>& entry() const { return entry_; }
    PillButton* actionButton() const { return action_; }
    SpinnerView* spinner() const { return spinner_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // What the pointer's tip says at a point of the cell: the status tip over the status column,
    // the whole file name anywhere else (long names are cut in the middle on the row).
    QString toolTipAt(QPoint point) const {
        if (!entry_)
            return {};
        const double x = statusX();
        if (point.x() >= x && point.x() < x + statusWidth())
            return entry_->status->tip ? qs(*entry_->status->tip) : QString();
        return qs(entry_->item->name);
    }

protected:
    void compactChanged() override { placeButtons(); }
    void resizeEvent(QResizeEvent*) override { placeButtons(); }
    // A spinner stops while hidden: a list shown again spins it once more.
    void showEvent(QShowEvent*) override { showIndicator(); }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString tip = toolTipAt(help->pos());
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return UploadEntryCell::event(event);
    }
    void enterEvent(QEnterEvent*) override {
        hovering_ = true;
        setMoreShown();
    }
    void leaveEvent(QEvent*) override {
        hovering_ = false;
        setMoreShown();
    }

    void paintEvent(QPaintEvent*) override {
        if (!entry_)
            return;
        const auto& row = *entry_;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double left = leading();
        // The thumbnail: a rounded square, the picture or the placeholder symbol, a play badge for videos.
        const QRectF thumb(left, (height() - 36) / 2.0, 36, 36);
        QPainterPath clip;
        clip.addRoundedRect(thumb, 8, 8);
        painter.fillPath(clip, UploadStyle::placeholderFill().resolve(this));
        if (!picture_.isNull()) {
            painter.save();
            painter.setClipPath(clip);
            painter.setOpacity(row.dim ? 0.55 : 1);
            painter.drawImage(thumb, picture_);
            painter.restore();
        } else {
            drawSymbol(painter, "photo", thumb.center(), 15, SystemColor::secondaryLabel().resolve(this),
                       FontWeight::regular());
        }
        if (row.item->kind == UploadMediaKind::video) {
            QPainterPath badge;
            const QPointF origin(thumb.right() - 9, thumb.bottom() - 11);
            badge.moveTo(origin);
            badge.lineTo(origin + QPointF(6, 4));
            badge.lineTo(origin + QPointF(0, 8));
            badge.closeSubpath();
            painter.fillPath(badge.translated(0, 0.5), QColor(0, 0, 0, 150));
            painter.fillPath(badge, Qt::white);
        }

        const double statusLeft = statusX();
        const double statusRoom = statusWidth();
        const double textX = thumb.right() + 12;
        const double textWidth = std::max(0.0, statusLeft - 12 - textX);
        const bool selectedLook = selected() && window() && window()->isActiveWindow();
        const QColor primary =
            selectedLook ? palette().color(QPalette::HighlightedText) : Brand::textPrimary().resolve(this);
        QColor secondary = selectedLook ? primary : Brand::textSecondary().resolve(this);
        if (selectedLook)
            secondary.setAlphaF(0.75);

        const bool hasCause = row.status->cause.has_value();
        const double lineHeight = 16;
        double y = (height() - lineHeight * (hasCause ? 3 : 2)) / 2;
        drawText(painter, QRectF(textX, y, textWidth, lineHeight), row.item->name, UploadStyle::monoFont(),
                 primary, Qt::ElideMiddle);
        y += lineHeight;
        drawText(painter, QRectF(textX, y, textWidth, lineHeight),
                 UploadPresenter::Page::fileDetail(*row.item), Brand::monoFont(11.5, FontWeight::regular()),
                 secondary);
        y += lineHeight;
        if (hasCause)
            drawText(painter, QRectF(textX, y, textWidth, lineHeight), *row.status->cause,
                     UploadStyle::causeFont(), primary);

        // The status column: the symbol, or the row bar, then the status text.
        double x = statusLeft;
        const double mid = height() / 2.0;
        if (row.status->icon == RowIcon::bar) {
            const QRectF track(x, mid - 2, 72, 4);
            QPainterPath trackPath;
            trackPath.addRoundedRect(track, 2, 2);
            painter.fillPath(trackPath, UploadStyle::track().resolve(this));
            const double value = animations_.presentation("fill", barValue(row).value_or(0));
            QPainterPath fill;
            fill.addRoundedRect(QRectF(track.x(), track.y(), track.width() * value, track.height()), 2, 2);
            painter.fillPath(fill, UploadStyle::accent().resolve(this));
            x += 72 + 7;
        } else {
            // A spinning row shows the spinner in the symbol's place.
            if (!spinner_->isVisibleTo(this))
                drawSymbol(painter, symbolOf(row.status->icon), QPointF(x + 7, mid), 12,
                           symbolTone(row.status->tone).resolve(this));
            x += 14 + 7;
        }
        const Font statusFont = row.status->icon == RowIcon::bar
                                    ? Brand::monoFont(12, FontWeight::medium())
                                    : Brand::tabularFont(12, FontWeight::medium());
        drawText(painter, QRectF(x, mid - 8, statusLeft + statusRoom - x, 16), row.status->label, statusFont,
                 selectedLook ? primary : textTone(row.status->tone).resolve(this));
    }

private:
    double leading() const {
        const int indent = entry_ ? entry_->indent : 0;
        return indent == 1 ? 30 : indent == 2 ? 52 : 10;
    }
    double statusWidth() const { return compact() ? 132 : 168; }
    double actionsWidth() const { return compact() ? 124 : 132; }
    // Where the status column begins: before the action column, 12 points apart.
    double statusX() const { return width() - 10 - actionsWidth() - 12 - statusWidth(); }
    // Work in progress spins unless motion is reduced; then the row shows the still arrows.
    void showIndicator() {
        const bool spins =
            entry_ && entry_->status->icon == RowIcon::spinner && !AccessibilitySettings::reduceMotion();
        spinner_->setVisible(spins);
        if (spins)
            spinner_->start();
        else
            spinner_->stop();
    }
    void placeButtons() {
        const int right = width() - 10;
        // Centred where the status symbol would be drawn.
        spinner_->move(static_cast<int>(std::lround(statusX() + 7 - spinner_->width() / 2.0)),
                       (height() - spinner_->height()) / 2);
        more_->setGeometry(right - 24, (height() - 24) / 2, 24, 24);
        const auto hint = action_->sizeHint();
        action_->setGeometry(right - 24 - 4 - hint.width(), (height() - hint.height()) / 2, hint.width(),
                             hint.height());
    }
    void setMoreShown() { more_->setVisible(selected() || hovering_); }
    void showThumbnail() {
        picture_ = QImage();
        bitmap_.reset();
        if (!thumbnails || !entry_)
            return;
        const auto id = entry_->item->id;
        loading_ = id;
        if (auto cached = thumbnails->cachedImage(id)) {
            bitmap_ = cached;
            picture_ = imageOfBitmap(*cached);
            return;
        }
        // Wanted while this cell shows the file on screen: a cell scrolled away is hidden and kept
        // for reuse, and a reused one shows another file.
        auto stillShown = [id, weak = QPointer<UploadFileCell>(this)] {
            return weak && !weak->isHidden() && weak->loading_ == id && weak->entry_ &&
                   weak->entry_->item->id == id;
        };
        spawn(MainActor::executor(),
              [cache = thumbnails, id, stillShown, weak = QPointer<UploadFileCell>(this)]() -> Async<void> {
                  auto image = co_await cache->thumbnail(id, stillShown);
                  if (!weak || weak->loading_ != id || !weak->entry_ || weak->entry_->item->id != id)
                      co_return;
                  if (!image) {
                      // Left unmade while the cell was out of view: asked for again when the cell
                      // shows the file once more. A file that gives no picture is not asked again.
                      if (weak->isHidden())
                          weak->loading_.clear();
                      co_return;
                  }
                  weak->bitmap_ = image;
                  weak->picture_ = imageOfBitmap(*image);
                  weak->update();
              });
    }

    // The row bar's fill, 0 to 1; none when the row shows no bar.
    static std::optional<double> barValue(const RowEntry& row) {
        if (row.status->icon != RowIcon::bar)
            return std::nullopt;
        return std::clamp(row.status->progress.value_or(0), 0, 100) / 100.0;
    }
    // A bar that moves on for the same file eases there; a cell reused for another file, reduced
    // motion or a cell out of any window shows the value at once.
    void animateBar(std::optional<double> before, std::optional<double> after) {
        if (!before || !after || AccessibilitySettings::reduceMotion() || !isInWindow(this)) {
            animations_.remove("fill");
            return;
        }
        if (*before == *after)
            return;
        animations_.add("fill", {.keyPath = "bounds.size.width",
                                 .from = {animations_.presentation("fill", *before)},
                                 .to = {*after},
                                 .duration = 0.3,
                                 .curve = TimingCurve::easeInEaseOut()});
    }

public:
    const KeyedAnimations* animations() const override { return &animations_; }

private:
    std::optional<RowEntry> entry_;
    KeyedAnimations animations_;
    PillButton* action_;
    PillButton* more_;
    SpinnerView* spinner_;
    bool hovering_ = false;
    std::string loading_;
    std::shared_ptr<const Bitmap> bitmap_;
    QImage picture_;
};

class UploadHeadingCell final : public UploadEntryCell {
public:
    UploadHeadingCell() {
        setObjectName("upload-heading");
        Accessibility::setTraits(this, {.role = QAccessible::StaticText, .label = [this] { return title_; }});
    }
    void configure(const Entry& entry) override {
        if (const auto* heading = std::get_if<Heading>(&entry)) {
            ++configurations_;
            title_ = heading->title;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, "exclamationmark.circle", QPointF(16, height() / 2.0), 12,
                   UploadStyle::warning().resolve(this));
        drawText(painter, QRectF(30, 0, width() - 40, height()), title_, UploadStyle::smallSemiboldFont(),
                 Brand::textPrimary().resolve(this));
    }

private:
    std::string title_;
};

class UploadCauseCell final : public UploadEntryCell {
public:
    UploadCauseCell() {
        setObjectName("upload-cause");
        button_ =
            new PillButton("", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small, this);
        QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
            if (group_)
                onAction(*group_);
        });
    }
    std::function<void(const UploadPresenter::AttentionGroup&)> onAction =
        [](const UploadPresenter::AttentionGroup&) {};
    void configure(const Entry& entry) override {
        const auto* cause = UploadEntries::causeOf(entry);
        if (!cause)
            return;
        ++configurations_;
        group_ = cause->group;
        if (group_->action) {
            button_->show();
            if (button_->title() != group_->action->label)
                button_->setTitle(group_->action->label);
        } else {
            button_->hide();
        }
        place();
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        if (!group_)
            return;
        QPainter painter(this);
        const double titleWidth =
            QFontMetrics(qfontOf(UploadStyle::smallMediumFont())).horizontalAdvance(qs(group_->title));
        drawText(painter, QRectF(30, 0, titleWidth + 1, height()), group_->title,
                 UploadStyle::smallMediumFont(), Brand::textPrimary().resolve(this));
        drawText(painter, QRectF(30 + titleWidth + 8, 0, 120, height()), "· " + group_->count,
                 Brand::tabularFont(12, FontWeight::regular()), Brand::textSecondary().resolve(this));
        if (!group_->action && group_->note)
            drawText(painter, QRectF(width() / 2.0, 0, width() / 2.0 - 38, height()), *group_->note,
                     UploadStyle::smallFont(), Brand::textSecondary().resolve(this), Qt::ElideRight,
                     Qt::AlignRight | Qt::AlignVCenter);
    }

private:
    void place() {
        const auto hint = button_->sizeHint();
        button_->setGeometry(width() - 38 - hint.width(), (height() - hint.height()) / 2, hint.width(),
                             hint.height());
    }
    std::optional<UploadPresenter::AttentionGroup> group_;
    PillButton* button_;
};

class UploadToggleCell final : public UploadEntryCell {
public:
    UploadToggleCell() { setObjectName("upload-toggle"); }
    void configure(const Entry& entry) override {
        if (const auto* toggle = std::get_if<Toggle>(&entry)) {
            ++configurations_;
            toggle_ = *toggle;
            setAccessibleName(qs(toggle->title));
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double left = toggle_.level == 1 ? 30 : 10;
        drawDisclosure(painter, QPointF(left + 7, height() / 2.0), toggle_.expanded,
                       SystemColor::secondaryLabel().resolve(this));
        const Font font = Brand::font(13, FontWeight::medium());
        const double titleWidth = QFontMetrics(qfontOf(font)).horizontalAdvance(qs(toggle_.title)) + 1;
        drawText(painter, QRectF(left + 22, 0, titleWidth, height()), toggle_.title, font,
                 Brand::textPrimary().resolve(this));
        if (!toggle_.sub.empty())
            drawText(painter,
                     QRectF(left + 22 + titleWidth + 8, 0, width() - titleWidth - left - 40, height()),
                     toggle_.sub, UploadStyle::smallFont(), Brand::textSecondary().resolve(this));
    }

private:
    Toggle toggle_;
};

class UploadEarlierCell final : public UploadEntryCell {
public:
    UploadEarlierCell() {
        setObjectName("upload-earlier");
        again_ = new PillButton("", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small, this);
        QObject::connect(again_, &QAbstractButton::clicked, this, [this] {
            if (entry_)
                onAgain(*entry_);
        });
        Accessibility::setTraits(this, {.role = QAccessible::Cell, .label = [this] {
                                            return entry_ ? UploadPresenter::Page::earlierLabel(
                                                                entry_->presentation)
                                                          : std::string();
                                        }});
    }
    std::function<void(const EarlierEntry&)> onAgain = [](const EarlierEntry&) {};

    void configure(const Entry& entry) override {
        const auto* earlier = UploadEntries::earlierOf(entry);
        if (!earlier)
            return;
        ++configurations_;
        entry_ = *earlier;
        again_->setVisible(earlier->againLabel.has_value());
        const std::string label = earlier->againLabel.value_or("");
        if (again_->title() != label)
            again_->setTitle(label);
        place();
        update();
    }

protected:
    void compactChanged() override { place(); }
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        if (!entry_)
            return;
        const auto& p = entry_->presentation;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(10, (height() - 32) / 2.0, 32, 32);
        QPainterPath tilePath;
        tilePath.addRoundedRect(tile, 9, 9);
        painter.fillPath(tilePath, UploadStyle::wash().resolve(this));
        drawSymbol(painter, entry_->group.source == UploadSource::card ? "internaldrive" : "folder",
                   tile.center(), 15, SystemColor::secondaryLabel().resolve(this), FontWeight::regular());
        const double statusWidth = compact() ? 132 : 168;
        const double trailingWidth = compact() ? 124 : 132;
        const double right = width() - 10;
        const double statusX = right - trailingWidth - 12 - statusWidth;
        const double againWidth = again_->isVisible() && !compact() ? again_->sizeHint().width() + 12 : 0;
        const double textX = tile.right() + 12;
        const double textWidth = std::max(0.0, statusX - 12 - againWidth - textX);
        const Font titleFont = Brand::font(13, FontWeight::medium());
        const double titleWidth =
            std::min(textWidth, QFontMetrics(qfontOf(titleFont)).horizontalAdvance(qs(p.title)) + 1.0);
        const double mid = height() / 2.0;
        drawText(painter, QRectF(textX, mid - 17, titleWidth, 17), p.title, titleFont,
                 Brand::textPrimary().resolve(this));
        drawText(painter,
                 QRectF(textX + titleWidth + 4, mid - 17, std::max(0.0, textWidth - titleWidth - 4), 17),
                 UploadPresenter::Page::earlierTimeSuffix(p), UploadStyle::smallFont(),
                 Brand::textSecondary().resolve(this));
        drawText(painter, QRectF(textX, mid + 1, textWidth, 16), p.summary,
                 Brand::tabularFont(11.5, FontWeight::regular()), Brand::textSecondary().resolve(this));
        const bool warning = p.tone == StatusTone::warning;
        drawSymbol(painter, warning ? "exclamationmark.circle" : "checkmark", QPointF(statusX + 7, mid), 12,
                   symbolTone(p.tone).resolve(this));
        drawText(painter, QRectF(statusX + 21, mid - 8, statusWidth - 21, 16), p.outcome,
                 Brand::tabularFont(12, FontWeight::semibold()), Brand::textPrimary().resolve(this));
        drawDisclosure(painter, QPointF(right - 12, mid), entry_->expanded,
                       SystemColor::secondaryLabel().resolve(this));
    }

private:
    void place() {
        const auto hint = again_->sizeHint();
        const double statusWidth = compact() ? 132 : 168;
        const double trailingWidth = compact() ? 124 : 132;
        const int right = width() - 10;
        const int x = compact()
                          ? right - 24 - 4 - hint.width()
                          : static_cast<int>(right - trailingWidth - 12 - statusWidth - 12 - hint.width());
        again_->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
    }
    std::optional<EarlierEntry> entry_;
    PillButton* again_;
};

class UploadTextCell final : public UploadEntryCell {
public:
    UploadTextCell() {
        setObjectName("upload-text");
        Accessibility::setTraits(this, {.role = QAccessible::StaticText, .label = [this] { return text_; }});
    }
    void configure(const Entry& entry) override {
        if (const auto* note = std::get_if<Note>(&entry)) {
            set(note->text, UploadStyle::captionFont(), note->level == 0 ? Qt::AlignHCenter : Qt::AlignLeft,
                note->level == 1 ? 30 : 10, false);
        } else if (const auto* empty = std::get_if<Empty>(&entry)) {
            set(empty->text, UploadStyle::bodyFont(), Qt::AlignHCenter, 10, false);
        } else if (const auto* day = std::get_if<Day>(&entry)) {
            set(day->title, Brand::font(11, FontWeight::semibold()), Qt::AlignLeft, 10, true);
        }
    }
    const std::string& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF rect = bottom_ ? QRectF(leading_, 0, width() - leading_ - 10, height() - 4)
                                    : QRectF(leading_, 0, width() - leading_ - 10, height());
        painter.setFont(qfontOf(font_));
        painter.setPen(SystemColor::secondaryLabel().resolve(this));
        painter.drawText(rect,
                         static_cast<int>(alignment_) | (bottom_ ? Qt::AlignBottom : Qt::AlignVCenter) |
                             Qt::TextWordWrap,
                         qs(text_));
    }

private:
    void set(const std::string& text, const Font& font, Qt::Alignment alignment, double leading,
             bool bottom) {
        ++configurations_;
        text_ = text;
        font_ = font;
        alignment_ = alignment;
        leading_ = leading;
        bottom_ = bottom;
        update();
    }
    std::string text_;
    Font font_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    double leading_ = 10;
    bool bottom_ = false;
};

class UploadDividerCell final : public UploadEntryCell {
public:
    UploadDividerCell() {
        setObjectName("upload-divider");
        Accessibility::setElement(this, false);
    }
    void configure(const Entry&) override { ++configurations_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(10, height() / 2.0, width() - 20, 1), SystemColor::separator().resolve(this));
    }
};

QString identifierOf(const Entry& entry) {
    struct Name {
        const char* operator()(const RowEntry&) const { return "upload-file"; }
        const char* operator()(const SharedEarlierEntry&) const { return "upload-earlier"; }
        const char* operator()(const Heading&) const { return "upload-heading"; }
        const char* operator()(const SharedCause&) const { return "upload-cause"; }
        const char* operator()(const Toggle&) const { return "upload-toggle"; }
        const char* operator()(const Note&) const { return "upload-text"; }
        const char* operator()(const Day&) const { return "upload-text"; }
        const char* operator()(const Empty&) const { return "upload-text"; }
        const char* operator()(const Divider&) const { return "upload-divider"; }
    };
    return QString::fromLatin1(std::visit(Name{}, entry));
}

UploadScreenRules::KeyPress pressOf(const QKeyEvent* event) {
    using K = UploadScreenRules::KeyPress::Key;
    UploadScreenRules::KeyPress press;
    switch (event->key()) {
    case Qt::Key_Return:
        press.key = K::returnKey;
        break;
    case Qt::Key_Enter:
        press.key = K::enter;
        break;
    case Qt::Key_Space:
        press.key = K::space;
        break;
    case Qt::Key_Backspace:
        press.key = K::backspace;
        break;
    case Qt::Key_Delete:
        press.key = K::deleteKey;
        break;
    case Qt::Key_F10:
        press.key = K::f10;
        break;
    case Qt::Key_Home:
        press.key = K::home;
        break;
    case Qt::Key_End:
        press.key = K::end;
        break;
    case Qt::Key_Down:
        press.key = K::down;
        break;
    case Qt::Key_Up:
        press.key = K::up;
        break;
    default:
        break;
    }
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    press.shift = modifiers.testFlag(Qt::ShiftModifier);
    press.otherModifiers = (modifiers & ~Qt::ShiftModifier) != Qt::NoModifier;
    return press;
}

} // namespace

// ---- UploadEntryCell

UploadEntryCell::UploadEntryCell(QWidget* parent)
    : QWidget(parent) {}

void UploadEntryCell::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

bool UploadEntryCell::setCompact(bool compact) {
    if (compact_ == compact)
        return false;
    compact_ = compact;
    compactChanged();
    update();
    return true;
}

// ---- UploadListView

UploadListView::UploadListView(QWidget* parent)
    : QWidget(parent) {
    setObjectName("UploadListView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new RecyclingTable(this);
    layout->addWidget(table_);
    table_->setDataSource(this);
}

UploadListView::~UploadListView() {
    *alive_ = false;
}

int UploadListView::rowCount() const {
    return static_cast<int>(entries().size());
}

int UploadListView::rowHeight(int row) const {
    if (row < 0 || row >= rowCount())
        return 30;
    return UploadScreenRules::rowHeight(entries()[static_cast<std::size_t>(row)]);
}

QString UploadListView::cellKind(int row) const {
    return identifierOf(entries()[static_cast<std::size_t>(row)]);
}

// What a row's cell says as an accessibility element, for readers that reach the row while it
// has no live cell; a divider says nothing.
QString UploadListView::accessibleText(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return std::visit(
        [](const auto& entry) -> QString {
            using T = std::decay_t<decltype(entry)>;
            if constexpr (std::is_same_v<T, RowEntry>)
                return qs(UploadPresenter::Page::rowLabel(entry));
            else if constexpr (std::is_same_v<T, SharedEarlierEntry>)
                return qs(UploadPresenter::Page::earlierLabel(entry->presentation));
            else if constexpr (std::is_same_v<T, Heading> || std::is_same_v<T, Toggle> ||
                               std::is_same_v<T, Day>)
                return qs(entry.title);
            else if constexpr (std::is_same_v<T, SharedCause>)
                return qs(entry->group.title);
            else if constexpr (std::is_same_v<T, Note> || std::is_same_v<T, Empty>)
                return qs(entry.text);
            else
                return {};
        },
        entries()[static_cast<std::size_t>(row)]);
}

// A file row's status tip, as its cell gives it.
QString UploadListView::accessibleHelp(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const auto* file = std::get_if<RowEntry>(&entries()[static_cast<std::size_t>(row)]);
    return file && file->status->tip ? qs(*file->status->tip) : QString();
}

bool UploadListView::accessibleShowMenu(int row) {
    return showMenuOfRow(row);
}

QWidget* UploadListView::makeCell(const QString& identifier) {
    UploadEntryCell* cell = nullptr;
    if (identifier == "upload-file")
        cell = new UploadFileCell;
    else if (identifier == "upload-earlier")
        cell = new UploadEarlierCell;
    else if (identifier == "upload-heading")
        cell = new UploadHeadingCell;
    else if (identifier == "upload-cause")
        cell = new UploadCauseCell;
    else if (identifier == "upload-toggle")
        cell = new UploadToggleCell;
    else if (identifier == "upload-text")
        cell = new UploadTextCell;
    else
        cell = new UploadDividerCell;
    wire(cell);
    return cell;
}

void UploadListView::wire(UploadEntryCell* cell) {
    // The cells live inside the list's table and go with it, so they may call back directly.
    if (auto* file = dynamic_cast<UploadFileCell*>(cell)) {
        file->thumbnails = thumbnails;
        file->onAction = [this](const RowEntry& row) { onRowAction(row); };
        file->onMore = [this](const RowEntry& row, QWidget* at) {
            applySelection(row.key);
            onSelect(row.key);
            const auto index = UploadScreenRules::indexOf(entries(), row.key);
            if (!index)
                return;
            if (auto* menu = menuForRow(static_cast<int>(*index)))
                popUp(menu, at);
        };
    } else if (auto* cause = dynamic_cast<UploadCauseCell*>(cell)) {
        cause->onAction = [this](const UploadPresenter::AttentionGroup& group) { onCauseAction(group); };
    } else if (auto* earlier = dynamic_cast<UploadEarlierCell*>(cell)) {
        earlier->onAgain = [this](const EarlierEntry& entry) { onEarlierAgain(entry); };
    }
}

void UploadListView::configureCell(QWidget* widget, int row) {
    auto* cell = static_cast<UploadEntryCell*>(widget);
    cell->setCompact(compact_);
    const auto& entry = entries()[static_cast<std::size_t>(row)];
    cell->configure(entry);
    cell->setSelected(selected_ && *selected_ == UploadEntries::key(entry));
}

bool UploadListView::shouldSelectRow(int row) const {
    return row >= 0 && row < rowCount() &&
           UploadScreenRules::isFocusable(entries()[static_cast<std::size_t>(row)]);
}

void UploadListView::refreshCellSelection() {
    for (const auto& [row, cell] : table_->liveCells())
        static_cast<UploadEntryCell*>(cell)->setSelected(row == table_->selectedRow());
}

void UploadListView::selectionChanged() {
    refreshCellSelection();
    if (applyingSelection_)
        return;
    const int row = table_->selectedRow();
    selected_ = row >= 0 && row < rowCount()
                    ? std::optional<std::string>(UploadEntries::key(entries()[static_cast<std::size_t>(row)]))
                    : std::nullopt;
    onSelect(selected_);
}

void UploadListView::paintRowBackground(QPainter& painter, int row, const QRect& rect) {
    if (row < 0 || row >= static_cast<int>(parts_.size()))
        return;
    const auto part = parts_[static_cast<std::size_t>(row)];
    if (part == GroupPart::none)
        return;
    QRectF card = QRectF(rect).adjusted(RecyclingTable::rowInset, 0, -RecyclingTable::rowInset, 0);
    if (part == GroupPart::top || part == GroupPart::middle)
        card.setBottom(card.bottom() + 12);
    if (part == GroupPart::bottom || part == GroupPart::middle)
        card.setTop(card.top() - 12);
    painter.save();
    painter.setClipRect(rect);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    painter.fillPath(path, UploadStyle::wash().resolve(this));
    painter.restore();
}

void UploadListView::applySelection(const std::optional<std::string>& key) {
    const auto index = UploadScreenRules::indexOf(entries(), key);
    selected_ = index ? key : std::nullopt;
    applyingSelection_ = true;
    if (!index) {
        if (table_->selectedRow() >= 0)
            table_->selectRow(-1);
    } else if (table_->selectedRow() != static_cast<int>(*index)) {
        table_->selectRow(static_cast<int>(*index));
    }
    applyingSelection_ = false;
    refreshCellSelection();
}

void UploadListView::apply(std::vector<Entry> entries, std::optional<std::string> selected) {
    apply(std::make_shared<const std::vector<Entry>>(std::move(entries)), std::move(selected));
}

void UploadListView::apply(UploadEntries::SharedEntries entries, std::optional<std::string> selected) {
    if (!entries)
        entries = std::make_shared<const std::vector<Entry>>();
    const UploadEntries::SharedEntries before = std::exchange(entries_, std::move(entries));
    const std::vector<Entry>& old = *before;
    const std::vector<Entry>& now = *entries_;
    const auto oldParts = std::move(parts_);
    parts_ = UploadScreenRules::groupParts(now);
    const bool sameKeys = old.size() == now.size() &&
                          std::equal(old.begin(), old.end(), now.begin(), [](const Entry& a, const Entry& b) {
                              return UploadEntries::key(a) == UploadEntries::key(b);
                          });
    if (sameKeys) {
        // Only a changed height matters to rows out of view; the whole value is compared only for
        // the rows that have a cell, which keeps a tick of thousands of rows cheap.
        std::vector<int> resized;
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (UploadScreenRules::rowHeight(old[i]) != UploadScreenRules::rowHeight(now[i]))
                resized.push_back(static_cast<int>(i));
        }
        for (const auto& [row, cell] : table_->liveCells()) {
            const auto index = static_cast<std::size_t>(row);
            if (index < now.size() && !(old[index] == now[index]))
                static_cast<UploadEntryCell*>(cell)->configure(now[index]);
        }
        if (!resized.empty())
            table_->noteHeightOfRowsChanged(resized);
        // A cell filled again repaints itself; the whole list is painted again only when the
        // group cards behind the rows changed, not on every tick of one row's bar.
        if (parts_ != oldParts)
            table_->viewport()->update();
    } else {
        ++reloads_;
        applyingSelection_ = true;
        table_->reloadData();
        applyingSelection_ = false;
    }
    applySelection(selected);
    updateCurrentHidden();
}

void UploadListView::setCompact(bool compact) {
    if (compact_ == compact)
        return;
    compact_ = compact;
    for (const auto& [row, cell] : table_->liveCells())
        static_cast<UploadEntryCell*>(cell)->setCompact(compact);
}

const Entry* UploadListView::entry(const std::string& key) const {
    const auto index = UploadScreenRules::indexOf(entries(), key);
    return index ? &entries()[*index] : nullptr;
}

void UploadListView::updateCurrentHidden() {
    bool hidden = false;
    const auto visible = table_->visibleRect();
    bool any = false;
    if (visible.height() > 0) {
        hidden = true;
        for (std::size_t i = 0; i < entries().size(); ++i) {
            if (!UploadScreenRules::isUploadingRow(entries()[i]))
                continue;
            any = true;
            if (table_->rectOfRow(static_cast<int>(i)).intersects(visible)) {
                hidden = false;
                break;
            }
        }
    }
    hidden = hidden && any;
    if (hidden != currentHidden_) {
        currentHidden_ = hidden;
        onCurrentHiddenChange(hidden);
    }
}

void UploadListView::scrolled() {
    updateCurrentHidden();
}

void UploadListView::jumpToCurrent() {
    for (std::size_t i = 0; i < entries().size(); ++i) {
        if (UploadScreenRules::isUploadingRow(entries()[i])) {
            table_->scrollToOffset(std::max(0, table_->rectOfRow(static_cast<int>(i)).top()));
            updateCurrentHidden();
            return;
        }
    }
}

bool UploadListView::activateSelection() {
    const auto* entry = selected_ ? this->entry(*selected_) : nullptr;
    if (!entry)
        return false;
    if (const auto* toggle = std::get_if<Toggle>(entry)) {
        onToggle(toggle->key);
        return true;
    }
    if (const auto* earlier = UploadEntries::earlierOf(*entry)) {
        onToggle(earlier->key);
        return true;
    }
    if (const auto* row = std::get_if<RowEntry>(entry); row && row->status->action) {
        onRowAction(*row);
        return true;
    }
    return false;
}

bool UploadListView::removeSelection() {
    const auto* entry = selected_ ? this->entry(*selected_) : nullptr;
    const auto* row = entry ? std::get_if<RowEntry>(entry) : nullptr;
    if (!row || row->item->status == UploadItemStatus::uploading)
        return false;
    onRowCommand(*row, UploadPresenter::Commands::RowCommand::remove);
    return true;
}

void UploadListView::showMenuOfSelection() {
    const auto index = UploadScreenRules::indexOf(entries(), selected_);
    if (!index)
        return;
    QWidget* view = table_->viewAtRow(static_cast<int>(*index), true);
    if (auto* menu = menuForRow(static_cast<int>(*index)))
        popUp(menu, view);
}

bool UploadListView::showMenuOfRow(int row) {
    if (row < 0 || row >= rowCount())
        return false;
    auto* menu = menuForRow(row);
    if (!menu)
        return false;
    const auto key = UploadEntries::key(entries()[static_cast<std::size_t>(row)]);
    applySelection(key);
    onSelect(key);
    popUp(menu, table_->viewAtRow(row, true));
    return true;
}

void UploadListView::move(UploadScreenRules::Move move) {
    const auto target = UploadScreenRules::moveTarget(entries(), selected_, move);
    if (!target)
        return;
    const auto key = UploadEntries::key(entries()[*target]);
    applySelection(key);
    table_->scrollRowToVisible(static_cast<int>(*target));
    onSelect(key);
}

bool UploadListView::keyPressed(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (!onEscape()) {
            applySelection(std::nullopt);
            onSelect(std::nullopt);
        }
        return true;
    }
    using UploadScreenRules::ListKey;
    switch (UploadScreenRules::listKey(pressOf(event))) {
    case ListKey::activate:
        return activateSelection();
    case ListKey::activateUnlessFileRow: {
        const auto* entry = selected_ ? this->entry(*selected_) : nullptr;
        if (entry && std::holds_alternative<RowEntry>(*entry))
            return false;
        return activateSelection();
    }
    case ListKey::remove:
        return removeSelection();
    case ListKey::showMenu:
        showMenuOfSelection();
        return true;
    case ListKey::first:
        move(UploadScreenRules::Move::first);
        return true;
    case ListKey::last:
        move(UploadScreenRules::Move::last);
        return true;
    case ListKey::next:
        move(UploadScreenRules::Move::next);
        return true;
    case ListKey::previous:
        move(UploadScreenRules::Move::previous);
        return true;
    case ListKey::standard:
        break;
    }
    return false;
}

void UploadListView::clicked(int row) {
    if (row < 0 || row >= rowCount())
        return;
    const auto& entry = entries()[static_cast<std::size_t>(row)];
    if (UploadEntries::earlierOf(entry) || std::holds_alternative<Toggle>(entry)) {
        const auto key = UploadEntries::key(entry);
        onSelect(key);
        onToggle(key);
    }
}

QMenu* UploadListView::menuForRow(int row) {
    if (row < 0 || row >= rowCount())
        return nullptr;
    const auto& entry = entries()[static_cast<std::size_t>(row)];
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (const auto* file = std::get_if<RowEntry>(&entry)) {
        const auto items = UploadPresenter::Commands::rowMenu(*file, webHost(), slug());
        for (const auto& item : items) {
            if (item.separatorBefore)
                menu->addSeparator();
            menu->addAction(new MenuAction(
                qs(item.label), "",
                [this, row = *file, command = item.command] { onRowCommand(row, command); }, menu));
        }
    } else if (const auto* earlier = UploadEntries::earlierOf(entry)) {
        for (const auto& item :
             UploadPresenter::Commands::earlierMenu(earlier->group, UploadText::locale())) {
            if (item.separatorBefore)
                menu->addSeparator();
            menu->addAction(new MenuAction(
                qs(item.label), "",
                [this, e = *earlier, command = item.command] { onEarlierCommand(e, command); }, menu));
        }
    }
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void UploadListView::popUp(QMenu* menu, QWidget* at) {
    shownMenu_ = menu;
    menu->popup(at ? at->mapToGlobal(QPoint(0, at->height())) : QCursor::pos());
}

void UploadListView::contextMenuRequested(int row, QPoint global) {
    auto* menu = menuForRow(row);
    if (!menu)
        return;
    const auto key = UploadEntries::key(entries()[static_cast<std::size_t>(row)]);
    applySelection(key);
    onSelect(key);
    shownMenu_ = menu;
    menu->popup(global);
}

} // namespace korvane
