/*
 * Builds the cards shown for a user's message: an upload card for a file, a card for one photo and
 * a list for several. Constructors do nearly all the work: they turn the details into
 * PhotoCardFacts, take wording from TobrinUserCardRules, and add a line or tag only when its fact
 * is there. Each card pins a filled, outlined surface into itself and lays its content out inside
 * that. Clicks on a photo card or a list row end in openPhoto, which asks the host for the photo's
 * screen. Widgets are made without a parent and owned once a layout or pin takes them, so the
 * stored pointers do not own.
 */
#include "KorvaneApp/AssistantScreen/TobrinUserMessageCards.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "KorvaneAppCore/assistant/PhotoCardFactTexts.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneCore/assistant/SharedPhotoFacts.h"
#include "Text/Locale.h"
#include "Text/Text.h"
#include "Text/TimeZone.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// Makes one font per size and keeps it for the life of the program. The returned reference stays
// good because a std::map does not move its entries when others are added and nothing is erased.
// The map has no lock, so calls belong on one thread.
const Font& monoMedium(double size) {
    static std::map<double, Font> fonts;
    auto found = fonts.find(size);
    if (found == fonts.end()) {
        found = fonts.emplace(size, Brand::monoFont(size, FontWeight::medium())).first;
    }
    return found->second;
}

// With no parent given, the caller must put the result into a layout or pin it, or nothing will
// own it.
SurfaceView* surface(const std::optional<DynamicColor>& fill, const std::optional<DynamicColor>& stroke,
                     double radius, QWidget* parent = nullptr) {
    auto* view = new SurfaceView(parent);
    view->setFillColor(fill);
    view->setStrokeColor(stroke);
    view->setCornerRadius(radius);
    return view;
}

ImageView* symbolView(const std::string& name, double size, FontWeight weight, const DynamicColor& tint) {
    auto* view = new ImageView;
    view->setImage(SymbolImage::named(name, size, weight));
    view->setTint(tint);
    return view;
}

// A short tag: the accent filled with light text, or outlined.
QWidget* tagView(const std::string& text, bool filled) {
    // Exactly one of fill and stroke is set, and the label's colour follows the same choice.
    auto* tag = surface(filled ? std::optional(TobrinPalette::accent()) : std::nullopt,
                        filled ? std::nullopt : std::optional(TobrinPalette::lineStrong()), 4);
    auto* label = makeSingleLineLabel(text, monoMedium(9.5),
                                      filled ? TobrinPalette::onAccent() : TobrinPalette::inkSecondary());
    pinSubview(tag, label, 2, 5, 2, 5);
    // Keeps the tag at the size of its text when the row it stands in has width or height to
    // spare.
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return tag;
}

RemoteImageSource entitySource(const PhotoCardDetails& details) {
    const AssistantEntityImage image = details.entityImage();
    RemoteImageSource source;
    source.url = remoteImageAddress(image.url);
    source.blurhash = image.blurhash;
    // An image without a rotation counts as unrotated.
    source.rotation = static_cast<int>(image.rotation.value_or(0));
    source.aspect = image.aspectRatio();
    return source;
}

void openPhoto(const TobrinHostRef& host, const PhotoCardDetails& details) {
    const auto id = std::to_string(details.photoEntity().id);
    // The lambda holds `id` by reference, so it has to run before this function returns.
    host.ask([&](TobrinHost& h) { h.openScreen(ScreenRoute::photo(id)); });
}

// The locale is fixed, while the day follows the current time zone: a moment near midnight can
// fall on either of two days depending on the zone. The photo card and the list's footer both use
// this, so they write a day alike.
std::optional<std::string> dayText(double seconds) {
    return ChatEntityPresentation::formatDate(seconds, ChatEntityPresentation::DatePrecision::day,
                                              Text::Locale::named("en_US"), Text::TimeZone::current());
}

// The photo card's thumbnail, with its tag 6 pt in from the leading and bottom edges.
class CardThumbnail : public TobrinClickableView {
public:
    // The thumbnail becomes the tag's parent and so its owner. The tag stands in no layout, so it
    // is sized here first: placeTag needs its height to find the bottom edge.
    void setTag(QWidget* tag) {
        tag_ = tag;
        tag->setParent(this);
        tag->adjustSize();
        placeTag();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        TobrinClickableView::resizeEvent(event);
        // The tag hangs from the bottom edge, so each new height moves it.
        placeTag();
    }

private:
    void placeTag() {
        // A thumbnail without a tag is resized too, hence the test. With one, a tag 16 high in a
        // thumbnail 84 high goes to y = 84 - 6 - 16 = 62, and raising it keeps it above the image
        // that fills the same space.
        if (tag_) {
            tag_->move(6, height() - 6 - tag_->height());
            tag_->raise();
        }
    }
    QWidget* tag_ = nullptr;
};

} // namespace

// ---- rules

std::vector<std::string> TobrinUserCardRules::starSymbols(std::int64_t rating) {
    // Gives five symbols whatever the rating: 3 makes three filled and two outlined, 0 or less
    // five outlined, and more than 5 no more than five filled.
    std::vector<std::string> symbols;
    for (std::int64_t n = 1; n <= 5; ++n) {
        symbols.push_back(rating < n ? "star" : "star.fill");
    }
    return symbols;
}

std::string TobrinUserCardRules::ratingText(std::int64_t rating) {
    return TobrinTexts::format("chat.photoCard.rating %lld", {rating});
}

std::string TobrinUserCardRules::exposureCaption(const std::string& label) {
    return Text::uppercased(label);
}

std::string TobrinUserCardRules::exposureValue(const std::optional<std::string>& value) {
    // Only a missing value becomes the dash; an empty string is passed on as it is.
    return value.value_or("—");
}

std::string TobrinUserCardRules::uploadTitle(const AssistantFilePart& file) {
    // Trimmed before the test, so a name of nothing but blanks gets the general attachment title
    // just as a missing name does.
    std::string title(Text::trimmingBytes(file.filename.value_or(""), Text::asciiWhiteSpace));
    return title.empty() ? TobrinTexts::text("chat.message.attachment") : title;
}

std::string TobrinUserCardRules::uploadSymbol(const AssistantFilePart& file) {
    // Goes by the media type alone, not by the file name's ending: "image/png" gives the photo,
    // while "application/pdf" or an empty type gives the document.
    return file.mediaType.starts_with("image/") ? "photo" : "doc.text";
}

std::string TobrinUserCardRules::listFooterText(const std::vector<PhotoCardFacts>& facts) {
    std::string text =
        TobrinTexts::format("chat.photoCard.count %lld", {static_cast<std::int64_t>(facts.size())});
    // What the photos share is optional; without it the footer is the count alone. dayText is
    // handed over as the way to write a day.
    if (auto shared = SharedPhotoFacts(facts, dayText).line()) {
        text += " · " + *shared;
    }
    return text;
}

// ---- parts

TobrinCardRule::TobrinCardRule(QWidget* parent)
    : QWidget(parent) {
    pinSubview(this, surface(TobrinPalette::line(), std::nullopt, 0));
    setFixedHeight(1);
}

TobrinMetaLine::TobrinMetaLine(const std::string& symbol, const std::string& text, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    auto* icon = symbolView(symbol, 11, FontWeight::regular(), TobrinPalette::inkTertiary());
    // The icon keeps its own size and the label, with the row's only stretch, takes the rest.
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(icon);
    auto* label = makeSingleLineLabel(text, TobrinFont::small(), TobrinPalette::inkSecondary());
    // The tooltip holds the full text, for when the single line has no room for it.
    label->setToolTip(QString::fromStdString(text));
    row->addWidget(label, 1);
}

TobrinStarsView::TobrinStarsView(std::int64_t rating, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (const auto& symbol : TobrinUserCardRules::starSymbols(rating)) {
        auto* star = symbolView(symbol, 9, FontWeight::medium(),
                                symbol == "star" ? TobrinPalette::lineStrong() : TobrinPalette::accent());
        // The object name records which symbol a star shows, so filled and outlined stars can be
        // told apart from outside.
        star->setObjectName(QString::fromStdString(symbol));
        row->addWidget(star);
        stars_.push_back(star);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The rating is spoken once for the whole row instead of star by star.
    setAccessibleName(QString::fromStdString(TobrinUserCardRules::ratingText(rating)));
}

TobrinExposureCell::TobrinExposureCell(const std::string& label, const std::optional<std::string>& value,
                                       bool divider, QWidget* parent)
    : QWidget(parent)
    , caption_(makeSingleLineLabel(TobrinUserCardRules::exposureCaption(label), monoMedium(9.5),
                                   TobrinPalette::inkTertiary()))
    , value_(makeSingleLineLabel(TobrinUserCardRules::exposureValue(value), monoMedium(14),
                                 value ? TobrinPalette::ink() : TobrinPalette::inkTertiary()))
    , divider_(divider) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 7, 4, 7);
    column->setSpacing(2);
    column->addWidget(caption_);
    column->addWidget(value_);
    if (divider) {
        auto* line = surface(TobrinPalette::line(), std::nullopt, 0, this);
        // The line is placed by hand, outside the layout, so it takes no room from the texts,
        // whose left margin of 10 clears it. A child is clipped to its parent, so 4000 covers any
        // likely cell height and the line need not follow resizes.
        line->setGeometry(0, 0, 1, 4000);
    }
    // A missing value is left out of the spoken name, so the dash that stands for it on screen is
    // not read.
    setAccessibleName(QString::fromStdString(value ? label + " " + *value : label));
}

std::string TobrinExposureCell::caption() const {
    return caption_->text();
}

std::string TobrinExposureCell::value() const {
    return value_->text();
}

TobrinExposureGrid::TobrinExposureGrid(const PhotoCardExposure& exposure, QWidget* parent)
    : QWidget(parent) {
    auto* frame = surface(std::nullopt, TobrinPalette::line(), 8);
    pinSubview(this, frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The cells point into `exposure`, which is enough because they are read only within this
    // constructor. All four are shown even when a value is missing, so each keeps its place.
    const std::pair<const char*, const std::optional<std::string>*> cells[] = {
        {"chat.photoCard.focal", &exposure.focal},
        {"chat.photoCard.aperture", &exposure.aperture},
        {"chat.photoCard.shutter", &exposure.shutter},
        {"chat.photoCard.iso", &exposure.iso},
    };
    for (const auto& [key, value] : cells) {
        // `cells_` is still empty for the first cell alone, so a divider stands between neighbours
        // and not at the frame's left edge.
        auto* cell = new TobrinExposureCell(TobrinTexts::text(key), *value, !cells_.empty(), frame);
        // Equal stretch shares the width out evenly as far as the texts allow.
        row->addWidget(cell, 1, Qt::AlignTop);
        cells_.push_back(cell);
    }
}

// ---- upload card

TobrinUploadCardView::TobrinUploadCardView(const AssistantFilePart& file, QWidget* parent)
    : QWidget(parent) {
    auto* card = surface(TobrinPalette::raised(), TobrinPalette::line(), 14);
    pinSubview(this, card);
    auto* tile = surface(TobrinPalette::canvas(), std::nullopt, 8);
    tile->setFixedSize(48, 48);
    embedFilling(symbolView(TobrinUserCardRules::uploadSymbol(file), 18, FontWeight::regular(),
                            TobrinPalette::inkTertiary()),
                 tile);
    const std::string title = TobrinUserCardRules::uploadTitle(file);
    const std::string subtitle = TobrinTexts::text("chat.photoCard.uploaded");
    auto* titleLabel = makeSingleLineLabel(title, monoMedium(12.5), TobrinPalette::ink());
    // Cutting in the middle keeps both the start of a file name and its ending readable.
    titleLabel->setLineBreakMode(Label::LineBreakMode::byTruncatingMiddle);
    titleLabel->setToolTip(QString::fromStdString(title));
    // Has no parent yet: when the row on the card takes this layout in, the card becomes the
    // parent of the labels in it.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(titleLabel);
    texts->addWidget(makeSingleLineLabel(subtitle, TobrinFont::small(), TobrinPalette::inkSecondary()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(12);
    row->addWidget(tile);
    row->addLayout(texts, 1);
    // The tag appears only when the type or the name yields a label.
    if (auto kind = fileTypeLabel(file.mediaType, file.filename)) {
        row->addWidget(tagView(*kind, false));
    }
    setMaximumWidth(460);
    setAccessibleName(QString::fromStdString(title + ", " + subtitle));
}

// ---- photo card

TobrinPhotoCardView::TobrinPhotoCardView(const PhotoCardDetails& details, TobrinHost* host, QWidget* parent)
    : QWidget(parent)
    , details_(details)
    , host_(host) {
    // The facts are only needed while building. The card keeps `details_` for openPressed, which
    // runs later.
    const PhotoCardFacts facts(details_);
    auto* card = surface(TobrinPalette::raised(), TobrinPalette::line(), 14);
    pinSubview(this, card);

    auto* thumbnail = new CardThumbnail;
    auto* image = new RemoteImageView(thumbnail);
    image->setCornerRadius(8);
    image->setSource(entitySource(details_));
    pinSubview(thumbnail, image);
    thumbnail->setOnClick([this] { openPressed(); });
    thumbnail->setFixedWidth(112);
    // The height is a minimum only, so the thumbnail grows with a card whose texts are taller. At
    // 112 by 84 it starts at 4 to 3.
    thumbnail->setMinimumHeight(84);
    if (facts.isRaw) {
        thumbnail->setTag(tagView(TobrinTexts::text("chat.photoCard.raw"), true));
    }

    auto* title =
        makeSingleLineLabel(facts.title, Brand::font(14, FontWeight::semibold()), TobrinPalette::ink());
    title->setToolTip(QString::fromStdString(facts.title));
    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(3);
    titleColumn->addWidget(title);
    // The row is made only when something goes into it. A rating of 0 counts as unrated and shows
    // no stars, rather than five outlined ones.
    if (facts.filename || facts.rating > 0) {
        auto* detail = new QHBoxLayout;
        detail->setSpacing(10);
        if (facts.filename) {
            detail->addWidget(makeSingleLineLabel(*facts.filename,
                                                  Brand::monoFont(11.5, FontWeight::regular()),
                                                  TobrinPalette::inkSecondary()));
        }
        if (facts.rating > 0) {
            detail->addWidget(new TobrinStarsView(facts.rating));
        }
        // Takes up the spare width, so the file name and stars stay together at the left.
        detail->addStretch(1);
        titleColumn->addLayout(detail);
    }
    const std::string openText = TobrinTexts::text("chat.photoCard.open");
    auto* open = new TobrinRoundButton(TobrinRoundButton::Glyph::symbol("arrow.up.right"), openText,
                                       TobrinPalette::canvas(), TobrinPalette::inkSecondary(), 26);
    connect(open, &QAbstractButton::clicked, this, [this] { openPressed(); });
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addLayout(titleColumn, 1);
    header->addWidget(open, 0, Qt::AlignTop);

    auto* body = new QVBoxLayout;
    body->setSpacing(9);
    body->addLayout(header);
    if (!facts.exposure.isEmpty()) {
        body->addWidget(new TobrinExposureGrid(facts.exposure));
    }
    auto* meta = new QVBoxLayout;
    meta->setSpacing(3);
    if (auto camera = facts.cameraLine()) {
        meta->addWidget(new TobrinMetaLine("camera", *camera));
    }
    std::vector<std::string> where;
    if (facts.place) {
        where.push_back(*facts.place);
    }
    if (facts.capturedAt) {
        // A moment that cannot be written as a day is left out, as if it were missing.
        if (auto day = dayText(*facts.capturedAt)) {
            where.push_back(*day);
        }
    }
    // Place and day share one line, joined by a dot when both are known; one alone stands by
    // itself, and with neither there is no line.
    if (!where.empty()) {
        meta->addWidget(new TobrinMetaLine("mappin.and.ellipse",
                                           where.size() == 2 ? where[0] + " · " + where[1] : where[0]));
    }
    if (auto file = facts.imageLine()) {
        meta->addWidget(makeSingleLineLabel(*file, Brand::monoFont(11.5, FontWeight::regular()),
                                            TobrinPalette::inkTertiary()));
    }
    if (meta->count() > 0) {
        body->addLayout(meta);
    } else {
        // Nothing has taken this layout yet, so when it stays empty it has to be deleted by hand.
        delete meta;
    }
    // Keeps the texts at the top when the thumbnail is the taller side.
    body->addStretch(1);

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 12, 10);
    row->setSpacing(14);
    row->addWidget(thumbnail);
    row->addLayout(body, 1);
    setMaximumWidth(520);
    setAccessibleName(QString::fromStdString(photoCardSummaryLine(facts, Text::TimeZone::current())));
}

// The thumbnail and the round button both end here, so they open the same photo.
void TobrinPhotoCardView::openPressed() {
    openPhoto(host_, details_);
}

// ---- photo list

TobrinPhotoListRow::TobrinPhotoListRow(const PhotoCardDetails& details, TobrinHost* host, QWidget* parent)
    : TobrinClickableView(parent) {
    const PhotoCardFacts facts(details);
    auto* image = new RemoteImageView;
    image->setCornerRadius(8);
    image->setSource(entitySource(details));
    image->setFixedSize(44, 44);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        makeSingleLineLabel(facts.title, Brand::font(13, FontWeight::semibold()), TobrinPalette::ink()));
    const std::string exposure = facts.exposure.summary();
    std::string detail = exposure;
    if (facts.filename) {
        // The dot goes in only between two texts: without exposure values the file name stands
        // alone, and in the fainter colour chosen below.
        detail += (exposure.empty() ? "" : " · ") + *facts.filename;
    }
    // A label draws one style, so the file name shares the exposure's colour.
    if (!detail.empty()) {
        texts->addWidget(makeSingleLineLabel(detail, Brand::monoFont(11.5, FontWeight::regular()),
                                             exposure.empty() ? TobrinPalette::inkTertiary()
                                                              : TobrinPalette::inkSecondary()));
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(12);
    row->addWidget(image);
    row->addLayout(texts, 1);
    if (facts.isRaw) {
        row->addWidget(tagView(TobrinTexts::text("chat.photoCard.raw"), false));
    }
    const TobrinHostRef ref(host);
    // The click comes long after the constructor has returned, so the lambda keeps its own copies
    // of the host reference and the details.
    setOnClick([ref, details] { openPhoto(ref, details); });
    setToolTip(QString::fromStdString(TobrinTexts::text("chat.photoCard.open")));
    setAccessibleName(QString::fromStdString(photoCardSummaryLine(facts, Text::TimeZone::current())));
}

TobrinPhotoListFooter::TobrinPhotoListFooter(const std::string& text, QWidget* parent)
    : QWidget(parent) {
    pinSubview(this,
               surface(DynamicColor(QColor(0xF4, 0xF4, 0xF7), QColor(0x1C, 0x1C, 0x21)), std::nullopt, 0));
    // Pinned after the background, which puts it on top; in the other order the fill would cover
    // the text.
    pinSubview(this, new TobrinMetaLine("camera", text), 8, 10, 8, 10);
    setAccessibleName(QString::fromStdString(text));
}

TobrinPhotoListView::TobrinPhotoListView(const std::vector<PhotoCardDetails>& photos, TobrinHost* host,
                                         QWidget* parent)
    : QWidget(parent) {
    auto* card = surface(TobrinPalette::raised(), TobrinPalette::line(), 14);
    pinSubview(this, card);
    auto* column = new QVBoxLayout(card);
    // The margin of 1 leaves the card's outer edge free, which the footer's own fill would
    // otherwise reach.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    std::vector<PhotoCardFacts> facts;
    // One pass makes the rows and collects the facts the footer sums up, so the footer can only be
    // made after it. Each row is followed by a rule, the last one too, which parts it from the
    // footer. With no photos the footer stands alone with a count of 0.
    for (const auto& details : photos) {
        rows_.push_back(new TobrinPhotoListRow(details, host));
        column->addWidget(rows_.back());
        column->addWidget(new TobrinCardRule);
        facts.emplace_back(details);
    }
    footer_ = new TobrinPhotoListFooter(TobrinUserCardRules::listFooterText(facts));
    column->addWidget(footer_);
    setMaximumWidth(460);
}

} // namespace korvane

namespace korvane {

// The cards ask for their full width and yield it to a narrower column.
QSize TobrinUploadCardView::sizeHint() const {
    // The width equals the maximum set in the constructor, so the two must be changed together;
    // the height stays what the content asks for.
    return {460, QWidget::sizeHint().height()};
}

QSize TobrinPhotoCardView::sizeHint() const {
    // Pairs with the photo card's maximum width of 520 in the same way.
    return {520, QWidget::sizeHint().height()};
}

QSize TobrinPhotoListView::sizeHint() const {
    // Pairs with the list's maximum width, and keeps short titles from making the list narrower
    // than an upload card.
    return {460, QWidget::sizeHint().height()};
}

} // namespace korvane
