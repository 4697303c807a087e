/*
 * Builds the creations section from a snapshot of its data and reports presses as action values
 * instead of carrying them out. `configure` compares the new snapshot with the last one, sets the
 * header from the video gate, then deletes the old rows and makes new cards for films, pictures
 * and the story. Each card factory prepares a picture and an accessory, passes them to `fill`, and
 * connects its handlers to `send`, which raises `onAction`. Progress such as a film being added
 * comes back only through the next `configure`, so the caller has to pass it in.
 */
#include "KorvaneApp/JourneysScreen/JourneyCreationsView.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/LinkButton.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "KorvaneCore/video/VideoGenerationGate.h"
#include "Text/Text.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

ImageView* symbolView(const std::string& name, double size, FontWeight weight, const DynamicColor& tint,
                      QWidget* parent = nullptr) {
    auto* view = new ImageView(parent);
    view->setImage(SymbolImage::named(name, size, weight));
    view->setTint(tint);
    return view;
}

// A picture of a card, 104 × 70 with rounded corners; the placeholder symbol only without a URL.
RemoteImageView* makeCreationImage(const std::optional<std::string>& url,
                                   const std::optional<std::string>& blurhash,
                                   const std::string& placeholder) {
    auto* image = new RemoteImageView;
    image->setCornerRadius(8);
    image->setEmptyColor(Brand::surfaceMuted());
    image->setFixedSize(104, 70);
    std::optional<RemoteImageView::Source> source;
    // A URL that is malformed or relative, such as "covers/1.jpg", leaves the source empty, and
    // the picture shows just its muted background. The glyph below depends on whether a URL was
    // given, not on whether it could be used.
    if (url) {
        const QUrl parsed(QString::fromStdString(*url), QUrl::StrictMode);
        if (parsed.isValid() && !parsed.isRelative()) {
            RemoteImageView::Source s;
            s.url = *url;
            s.blurhash = blurhash;
            s.rotation = 0;
            source = s;
        }
    }
    image->setSource(source);
    if (!url) {
        auto* glyph = symbolView(placeholder, 18, FontWeight::regular(), SystemColor::tertiaryLabel(), image);
        const QSize hint = glyph->sizeHint();
        // No layout manages the glyph, so it is centred by hand: a hint of 20 × 18 lands at 42,
        // 26. This relies on the fixed size of 104 × 70 set above.
        glyph->setGeometry((104 - hint.width()) / 2, (70 - hint.height()) / 2, hint.width(), hint.height());
    }
    return image;
}

QWidget* checkedLine(const std::string& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(symbolView("checkmark.circle.fill", 12, FontWeight::medium(), Brand::accent()));
    layout->addWidget(makeSingleLineLabel(text, Brand::font(12, FontWeight::medium()), Brand::accentText()));
    // The stretch takes the spare width, keeping the mark and the text together at the left.
    layout->addStretch(1);
    return row;
}

} // namespace

JourneyCapsuleButton::JourneyCapsuleButton(const std::string& title, Tone tone, QWidget* parent)
    : QAbstractButton(parent)
    , tone_(tone) {
    setText(QString::fromStdString(title));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text());
}

QSize JourneyCapsuleButton::sizeHint() const {
    // Measured with the same font that `paintEvent` draws with; if the two differed, the title
    // could be cut off. The extra 20 leaves 10 pixels on each side.
    const QFontMetrics metrics(Brand::font(12, FontWeight::medium()).qfont());
    return {metrics.horizontalAdvance(text()) + 20, 24};
}

void JourneyCapsuleButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void JourneyCapsuleButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void JourneyCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button never lights up, even under the pointer. Otherwise it is painted just like
    // an enabled one at rest, which is why the card factories add an opacity effect to busy
    // buttons.
    const bool lit = isEnabled() && (hovering_ || isDown());
    QColor fill = tone_ == Tone::accent ? Brand::accent().resolve(this) : Brand::border().resolve(this);
    if (tone_ == Tone::accent) {
        fill.setAlphaF(lit ? 0.22 : 0.14);
    } else if (lit) {
        fill = fill.darker(108);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes the ends full half circles: at 24 pixels high the inset
    // bounds are 23 high and the radius is 11.5.
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.setFont(Brand::font(12, FontWeight::medium()).qfont());
    painter.setPen(tone_ == Tone::accent ? Brand::accentText().resolve(this)
                                         : Brand::textPrimary().resolve(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

JourneyCreationCardView::JourneyCreationCardView(QWidget* parent)
    : JourneyPressableView(parent)
    , surface_(new SurfaceView(this)) {
    focusRadius = 14;
    surface_->setFillColor(Brand::surface());
    surface_->setStrokeColor(Brand::border());
    surface_->setCornerRadius(14);
    // Keeps the background beneath the picture and texts that `fill` adds later.
    surface_->lower();
}

// Call this once per card, since it installs the card's layout and a widget holds only one. The
// image and the accessory become children of the card through that layout and are deleted with it.
// A null accessory leaves just the two lines of text.
void JourneyCreationCardView::fill(QWidget* image, const std::string& title, const std::string& subtitle,
                                   QWidget* accessory) {
    title_ = makeSingleLineLabel(title, JourneyFont::label(), Brand::textPrimary());
    subtitle_ = makeSingleLineLabel(subtitle, JourneyFont::caption(), Brand::textSecondary());
    accessory_ = accessory;
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(6);
    text->addWidget(title_);
    text->addWidget(subtitle_);
    if (accessory) {
        text->addWidget(accessory, 0, Qt::AlignLeft);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(image, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
}

void JourneyCreationCardView::resizeEvent(QResizeEvent* event) {
    JourneyPressableView::resizeEvent(event);
    // The surface is not part of the row layout, so it has to follow the card's size here.
    surface_->setGeometry(rect());
}

void JourneyCreationCardView::updateAppearance() {
    // The hover tint needs a subscriber. Picture cards have none on the card itself, so they keep
    // the plain fill and only their button reacts.
    surface_->setFillColor(hovering() && onPress ? Brand::surfaceMuted() : Brand::surface());
}

// Being included wins over being added, so a film with both flags shows the check mark and no
// button. A blank title with `included` set gives "Film from Tobrin" and the accessibility text
// "Film from Tobrin, video by Tobrin, in this journey".
JourneyFilmCardTexts journeyFilmCardTexts(const JourneyVideoItem& film, bool included, bool adding) {
    JourneyFilmCardTexts texts;
    texts.title = std::string(Text::trimmingBytes(film.title, Text::asciiWhiteSpace));
    if (texts.title.empty()) {
        texts.title = "Film from Tobrin";
    }
    texts.accessory = included ? JourneyFilmCardTexts::Accessory::included
                      : adding ? JourneyFilmCardTexts::Accessory::adding
                               : JourneyFilmCardTexts::Accessory::add;
    texts.accessibility = texts.title + ", video by Tobrin" + (included ? ", in this journey" : "");
    return texts;
}

JourneyCreationsView::JourneyCreationsView(QWidget* parent)
    : QWidget(parent)
    , createVideo_(new PillButton("Create Video", std::string("film"), PillButton::Tone::secondary,
                                  PillButton::Size::regular))
    , blockedLabel_(new Label)
    , rows_(new QWidget)
    , rowsLayout_(new QVBoxLayout(rows_)) {
    createVideo_->setToolTip(QStringLiteral("Ask Tobrin to make a video from this journey"));
    blockedLabel_->setFont(JourneyFont::caption());
    blockedLabel_->setTextColor(Brand::textSecondary());
    blockedLabel_->setAlignment(Label::Alignment::trailing);
    blockedLabel_->setMaximumNumberOfLines(2);
    blockedLabel_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    blockedLabel_->setHorizontalCompressionResistance(250);
    // This press has its own event and does not go through `send`, unlike those of the cards.
    connect(createVideo_, &QAbstractButton::clicked, this, [this] { onCreateVideo(); });
    auto* title = makeSingleLineLabel("Creations", JourneyFont::heading(), Brand::textPrimary());
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(blockedLabel_, 0, Qt::AlignVCenter);
    header->addWidget(createVideo_, 0, Qt::AlignVCenter);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(12);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    outer->addLayout(header);
    outer->addWidget(rows_);
}

void JourneyCreationsView::send(const JourneyCreationAction& action) {
    onAction(action);
}

void JourneyCreationsView::configure(const JourneyCreations& creations,
                                     const std::set<std::int64_t>& included,
                                     const std::set<std::int64_t>& adding,
                                     std::optional<std::int64_t> coverInFlight) {
    // The snapshot holds everything the section is drawn from. One more id in `adding` makes it
    // unequal and rebuilds all the cards, while an equal one keeps the widgets and their focus and
    // hover state. Any new input to the cards has to join `Shown`, or its changes would go
    // unnoticed.
    Shown now{creations, included, adding, coverInFlight};
    if (shown_ && *shown_ == now) {
        return;
    }
    shown_ = std::move(now);
    const auto& gate = creations.gate;
    // The button and the label outlive each call, so every branch sets the visibility of both
    // rather than relying on the previous state. The reason is dereferenced only in the blocked
    // branch.
    switch (gate.kind()) {
    case VideoGenerationGate::Kind::available:
        createVideo_->show();
        createVideo_->setEnabled(true);
        blockedLabel_->hide();
        break;
    case VideoGenerationGate::Kind::hidden:
        createVideo_->hide();
        blockedLabel_->hide();
        break;
    case VideoGenerationGate::Kind::blocked:
        createVideo_->show();
        createVideo_->setEnabled(false);
        blockedLabel_->setText(std::string(VideoGenerationGate::sentence(*gate.reason())));
        blockedLabel_->show();
        break;
    }
    // A rebuild replaces every card.
    while (auto* item = rowsLayout_->takeAt(0)) {
        if (auto* row = item->widget()) {
            delete row;
        }
        delete item;
    }
    cards_.clear();
    for (const auto& film : creations.videos) {
        // A film counts as included if either the caller's set or the creations data says so.
        cards_.push_back(filmCard(film, included.contains(film.id) || creations.includesVideo(film.id),
                                  adding.contains(film.id)));
    }
    for (const auto& picture : creations.pictures) {
        cards_.push_back(
            pictureCard(picture, creations.coverPictureId == picture.id, coverInFlight == picture.id));
    }
    // The story card is added unconditionally and last, so the section has at least one card even
    // without films or pictures.
    cards_.push_back(storyCard());
    for (std::size_t at = 0; at < cards_.size(); at += 3) {
        auto* row = new QWidget;
        auto* layout = new QGridLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(12);
        for (int column = 0; column < 3; ++column) {
            // Empty columns get a stretch too, so cards in a short last row do not widen to fill
            // it. Seven cards make rows of three, three and one, and the last row leaves two
            // columns free.
            layout->setColumnStretch(column, 1);
            if (at + column < cards_.size()) {
                layout->addWidget(cards_[at + column], 0, column);
            }
        }
        rowsLayout_->addWidget(row);
        // Shown now rather than on the layout's later turn: until then the row takes no room,
        // and the page would size its header without the cards.
        row->show();
    }
    updateGeometry();
}

JourneyCreationCardView* JourneyCreationsView::filmCard(const JourneyVideoItem& film, bool included,
                                                        bool adding) {
    const auto texts = journeyFilmCardTexts(film, included, adding);
    auto* image = makeCreationImage(film.thumbnailUrl, film.blurhash, "film");
    if (film.durationSeconds) {
        auto* badge = new JourneyDurationBadge(image);
        badge->setText(DisplayFormat::formatClockDuration(*film.durationSeconds));
        const QSize hint = badge->sizeHint();
        // Places the badge 6 pixels from the left and bottom edges of the picture; a badge 16 high
        // gets its top at 48.
        badge->setGeometry(6, 70 - 6 - hint.height(), hint.width(), hint.height());
    }
    QWidget* accessory = nullptr;
    switch (texts.accessory) {
    case JourneyFilmCardTexts::Accessory::included:
        // This accessory is not a control, so a click on it falls through to the card and opens
        // the film.
        accessory = checkedLine("In this journey");
        break;
    case JourneyFilmCardTexts::Accessory::adding:
    case JourneyFilmCardTexts::Accessory::add: {
        const bool busy = texts.accessory == JourneyFilmCardTexts::Accessory::adding;
        auto* button = new JourneyCapsuleButton(busy ? "Adding\u2026" : "Add to Journey",
                                                JourneyCapsuleButton::Tone::accent);
        button->setEnabled(!busy);
        if (busy) {
            auto* dim = new QGraphicsOpacityEffect(button);
            dim->setOpacity(0.5);
            button->setGraphicsEffect(dim);
        }
        connect(button, &QAbstractButton::clicked, this,
                [this, film] { send(JourneyCreationAction::addVideo(film)); });
        accessory = button;
        break;
    }
    }
    auto* card = new JourneyCreationCardView;
    card->fill(image, texts.title, "Video by Tobrin", accessory);
    // The subscription lives in the card's own Lifetime and so ends when a rebuild deletes the
    // card.
    card->onPress.subscribe(card->rebind(), [this, film] { send(JourneyCreationAction::openVideo(film)); });
    card->setAccessibleName(QString::fromStdString(texts.accessibility));
    return card;
}

JourneyCreationCardView* JourneyCreationsView::pictureCard(const JourneyGeneratedPicture& picture, bool cover,
                                                           bool setting) {
    auto* image = makeCreationImage(picture.url, picture.blurhash, "photo");
    QWidget* accessory = nullptr;
    std::string accessibility;
    // The current cover gets the check mark even while `setting` is true, so it never offers a
    // button to choose it again.
    if (cover) {
        accessory = checkedLine("The cover");
        accessibility = "Cover from Tobrin, the journey's cover";
    } else {
        auto* button = new JourneyCapsuleButton(setting ? "Setting\u2026" : "Use as Cover",
                                                JourneyCapsuleButton::Tone::neutral);
        button->setEnabled(!setting);
        if (setting) {
            auto* dim = new QGraphicsOpacityEffect(button);
            dim->setOpacity(0.5);
            button->setGraphicsEffect(dim);
        }
        connect(button, &QAbstractButton::clicked, this,
                [this, picture] { send(JourneyCreationAction::useAsCover(picture)); });
        accessory = button;
        accessibility = "Cover from Tobrin, generated image";
    }
    // No press is subscribed on this card, so it takes no keyboard focus and a click outside the
    // button does nothing.
    auto* card = new JourneyCreationCardView;
    card->fill(image, "Cover from Tobrin", "Generated image", accessory);
    card->setAccessibleName(QString::fromStdString(accessibility));
    return card;
}

JourneyCreationCardView* JourneyCreationsView::storyCard() {
    auto* page = new SurfaceView;
    page->setFillColor(Brand::surfaceMuted());
    page->setStrokeColor(std::nullopt);
    page->setCornerRadius(8);
    page->setFixedSize(104, 70);
    const double widths[] = {0.7, 1.0, 0.9, 0.6};
    int y = (70 - (5 + 3 * 4 + 3 * 5)) / 2;
    for (int bar = 0; bar < 4; ++bar) {
        auto* line = new SurfaceView(page);
        const int height = bar == 0 ? 5 : 4;
        line->setFillColor(bar == 0 ? Brand::textPrimary() : Brand::border());
        line->setStrokeColor(std::nullopt);
        line->setCornerRadius(height / 2.0);
        // Widths are fractions of 76, cut to whole pixels: 53, 76, 68 and 45. All bars start at
        // 14, so they align on the left like lines of text.
        line->setGeometry((104 - 76) / 2, y, static_cast<int>(76 * widths[bar]), height);
        y += height + 5;
    }
    auto* link = new LinkButton("Open story");
    link->setAccessibleName(QStringLiteral("Open story"));
    connect(link, &QAbstractButton::clicked, this, [this] { send(JourneyCreationAction::openStory()); });
    auto* card = new JourneyCreationCardView;
    card->fill(page, "Story", "Read and edit on the web", link);
    // The link and the rest of the card send the same action. A click on the link stays with the
    // link, so the story is requested once.
    card->onPress.subscribe(card->rebind(), [this] { send(JourneyCreationAction::openStory()); });
    card->setAccessibleName(QStringLiteral("Story, opens on the web"));
    return card;
}

} // namespace korvane
