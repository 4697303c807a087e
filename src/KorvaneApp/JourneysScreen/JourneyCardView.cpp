/*
 * Shows one journey as a pressable card: a cover with an optional lock, then the name, an optional
 * subtitle and a line of status and counts. configure() copies a summary into the child widgets,
 * builds one accessible name for the whole card and ends with layoutContent(), which places
 * everything by hand. That order matters, because the layout measures the texts and skips hidden
 * labels. A resize runs the same layout again without touching the contents.
 */
#include "KorvaneApp/JourneysScreen/JourneyCardView.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneAppCore/journeys/JourneyCountText.h"
#include "Text/Locale.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QUrl>
#include <cmath>

namespace korvane {

namespace {

// The round dark badge of a secret journey, dark in both appearances.
class LockBadge final : public QWidget {
public:
    // The badge has no size of its own: the card gives it 24 by 24, and the corner radius of 12
    // used in painting makes a circle only at that size.
    explicit LockBadge(QWidget* parent)
        : QWidget(parent)
        , glyph_(new ImageView(this)) {
        glyph_->setImage(SymbolImage::named("lock.fill", 10, FontWeight::semibold()));
        glyph_->setTint(Brand::dynamicColor(0xFFFFFF, 0xFFFFFF));
        setToolTip(QStringLiteral("Secret journey"));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QSize hint = glyph_->sizeHint();
        glyph_->setGeometry((width() - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(),
                            hint.height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 30, 30, 210));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    ImageView* glyph_;
};

} // namespace

// The cover is created first so that the placeholder and the lock, as later siblings, are stacked
// above it.
JourneyCardView::JourneyCardView(QWidget* parent)
    : JourneyPressableView(parent)
    , cover_(new RemoteImageView(this))
    , placeholder_(new ImageView(this))
    , lock_(new LockBadge(this))
    , name_(makeSingleLineLabel("", Brand::font(14, FontWeight::semibold()), Brand::textPrimary(), this))
    , meta_(makeSingleLineLabel("", JourneyFont::caption(), Brand::textSecondary(), this))
    , collecting_(makeSingleLineLabel("Collecting", Brand::font(12, FontWeight::medium()),
                                      Brand::dynamicColor(0x433FBF, 0xC4C3FF), this))
    , count_(makeSingleLineLabel("", JourneyFont::caption(), Brand::textSecondary(), this)) {
    collecting_->hide();
    focusRadius = 14;
    cover_->setCornerRadius(14);
    cover_->setEmptyColor(Brand::dynamicColor(0xF5F5F5, 0x1A1A1A));
    placeholder_->setImage(SymbolImage::named("map", 24, FontWeight::regular()));
    placeholder_->setTint(SystemColor::tertiaryLabel());
    // The badge is not exposed on its own, as configure() already puts "Secret" into the card's
    // accessible name.
    Accessibility::setElement(lock_, false);
    // The lock's tooltip is its own: it keeps the pointer's events.
    lock_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    lock_->hide();
    setCursor(Qt::PointingHandCursor);
}

void JourneyCardView::resizeEvent(QResizeEvent* event) {
    JourneyPressableView::resizeEvent(event);
    layoutContent();
}

void JourneyCardView::layoutContent() {
    const int w = width();
    // The cover is 4:3. A card 240 wide gets a cover 180 high, the lock from x 206 to 230, and the
    // name at y 190.
    const int coverHeight = static_cast<int>(std::lround(w * 0.75));
    cover_->setGeometry(0, 0, w, coverHeight);
    const QSize glyph = placeholder_->sizeHint();
    placeholder_->setGeometry((w - glyph.width()) / 2, (coverHeight - glyph.height()) / 2, glyph.width(),
                              glyph.height());
    lock_->setGeometry(w - 10 - 24, 10, 24, 24);
    int y = coverHeight + 10;
    // The text keeps 2 free on each side; the lower bound of 0 covers a card narrower than 4, such
    // as one not yet sized.
    const int textWidth = std::max(0, w - 4);
    const int nameHeight = name_->sizeHint().height();
    name_->setGeometry(2, y, textWidth, nameHeight);
    y += nameHeight + 5;
    // isHidden() tells whether the label itself was hidden, so this also works before the card is
    // on screen, when isVisible() would be false. Without a subtitle the last line moves up into
    // its place.
    if (!meta_->isHidden()) {
        const int h = meta_->sizeHint().height();
        meta_->setGeometry(2, y, textWidth, h);
        y += h + 3;
    }
    int x = 2;
    if (!collecting_->isHidden()) {
        // The status takes its width first and the counts get the rest: with 236 for text and a
        // status 60 wide, the counts start at x 62 and have 176.
        const int cw = std::min(textWidth, collecting_->sizeHint().width());
        collecting_->setGeometry(x, y, cw, collecting_->sizeHint().height());
        x += cw;
    }
    count_->setGeometry(x, y, std::max(0, textWidth - (x - 2)), count_->sizeHint().height());
}

void JourneyCardView::configure(const JourneySummary& journey) {
    std::optional<RemoteImageView::Source> source;
    if (journey.cover) {
        const QUrl url(QString::fromStdString(journey.cover->url), QUrl::StrictMode);
        // An address that is malformed or has no scheme leaves the source empty, so the cover is
        // cleared instead of keeping the picture of an earlier journey.
        if (url.isValid() && !url.isRelative()) {
            RemoteImageView::Source s;
            s.url = journey.cover->url;
            s.blurhash = journey.cover->blurhash;
            s.rotation = static_cast<int>(journey.cover->rotation);
            const auto& width = journey.cover->width;
            const auto& height = journey.cover->height;
            // The aspect is set only if both sizes are known and at least 1, which also rules out
            // a division by zero. A cover of 4000 by 3000 gives about 1.33.
            if (width && height && *width >= 1 && *height >= 1) {
                s.aspect = double(*width) / double(*height);
            }
            source = s;
        }
    }
    cover_->setSource(source);
    placeholder_->setVisible(!journey.cover);
    lock_->setVisible(journey.visibility == JourneyVisibility::secret);
    name_->setText(journey.name);
    name_->setToolTip(QString::fromStdString(journey.name));
    const auto subtitle = journey.subtitle(Text::Locale::current());
    meta_->setText(subtitle.value_or(""));
    meta_->setVisible(subtitle.has_value());
    const std::string counts = JourneyCountText::text(journey.imageCount, journey.videoCount);
    // The status in the accent, then the counts as they always read.
    collecting_->setVisible(journey.isCollecting);
    // The separator belongs to the counts label, so the two labels side by side read as one line,
    // and it goes away together with the status.
    count_->setText(journey.isCollecting ? " \u00b7 " + counts : counts);
    std::vector<std::string> parts{journey.name};
    if (subtitle) {
        parts.push_back(*subtitle);
    }
    parts.push_back(counts);
    if (journey.visibility == JourneyVisibility::secret) {
        parts.push_back("Secret");
    }
    if (journey.isCollecting) {
        parts.push_back("Collecting");
    }
    accessibility_.clear();
    for (const auto& part : parts) {
        // Empty parts are skipped so that no stray comma is left. A secret journey "Coast" without
        // a subtitle, with the counts "12 photos", reads "Coast, 12 photos, Secret".
        if (part.empty()) {
            continue;
        }
        accessibility_ += (accessibility_.empty() ? "" : ", ") + part;
    }
    setAccessibleName(QString::fromStdString(accessibility_));
    // New texts and hidden labels move the lines without changing the card's size, so no resize
    // event would do this.
    layoutContent();
}

void JourneyCardView::updateAppearance() {
    if (pressed()) {
        // The effect dims the card with all its children. The card owns it and deletes it when
        // another effect or null is set, so it must not be kept for the next press.
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.8);
        setGraphicsEffect(dim);
    } else {
        setGraphicsEffect(nullptr);
    }
}

} // namespace korvane
