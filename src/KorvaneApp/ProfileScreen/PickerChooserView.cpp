/*
 * Builds the chooser's widgets once in the constructor and from then on redraws them from the
 * picker model in render(), which an Observing runs and resizeEvent repeats for a new width.
 * photos_ is a copy of the library query's items; the grid's callbacks index into it, so render()
 * replaces it before it reloads the grid. Input goes the other way: search text, retry, next page
 * and the chosen photo's id are handed to the model, and the upload button only tells
 * onUploadFromComputer. dimmed_ repeats the model's preparing state, and a tile's press is ignored
 * while it is set.
 */
#include "KorvaneApp/ProfileScreen/PickerChooserView.h"

#include "KorvaneApp/ProfileScreen/ProfilePickerRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {

// What the grid places: a cell one row high holding its tile at the top, the row gap under it.
class PickerPhotoCell : public QWidget {
public:
    explicit PickerPhotoCell(PickerPhotoButton* tile)
        : tile_(tile) {
        // The tile is made without a parent, so the cell takes it over here and deletes it with
        // itself.
        tile_->setParent(this);
    }
    PickerPhotoButton* tile() const { return tile_; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The height comes from the cell's width, not its height, so the gap that layoutForWidth
        // adds to each row stays empty under the tile.
        tile_->setGeometry(0, 0, width(), int(std::lround(width() + chooserNameHeight)));
    }

private:
    PickerPhotoButton* tile_;
};

} // namespace

PickerPhotoButton::PickerPhotoButton(QWidget* parent)
    : SurfaceView(parent)
    , image_(new RemoteImageView(this))
    , name_(makeSingleLineLabel("", Brand::font(12, FontWeight::regular()), Brand::textPrimary(), this)) {
    setCornerRadius(14);
    setFillColor(SystemColor::tertiaryFill());
    image_->setCornerRadius(14);
    image_->setEmptyColor(SystemColor::tertiaryFill());
    // The picture and the name let the mouse through, so a press anywhere on them reaches the
    // tile's own handlers.
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tab reaches a tile, but a click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    setFocusRingOutline(*this, FocusRingOutline::rounded(14));
    AccessibilityTraits traits;
    traits.role = QAccessible::Button;
    // The label is read when it is asked for, so a tile that was filled again reports the photo it
    // shows now.
    traits.label = [this] { return accessibility_; };
    traits.press = [this] {
        onPress();
        return true;
    };
    Accessibility::setTraits(this, std::move(traits));
}

// Tiles are reused for other photos, so every part is set on each call. A photo without a display
// image passes an empty source, which replaces the previous photo's picture.
void PickerPhotoButton::configure(const PhotoSummary& photo) {
    std::optional<RemoteImageView::Source> source;
    if (const auto shown = photo.displayImage()) {
        RemoteImageView::Source made;
        made.url = remoteImageAddress(shown->url);
        made.rotation = photo.rotationForDisplay(*shown);
        // The aspect is set only when both sizes are known and at least 1, which rules out
        // dividing by zero. The casts keep the fraction: 3000 by 2000 gives 1.5, not 1.
        if (shown->width && shown->height && *shown->width >= 1 && *shown->height >= 1) {
            made.aspect = double(*shown->width) / double(*shown->height);
        }
        source = made;
    }
    image_->setSource(source);
    name_->setText(photo.filename);
    photoId_ = photo.id;
    accessibility_ = "Choose " + photo.filename;
    setAccessibleName(QString::fromStdString(accessibility_));
}

void PickerPhotoButton::resizeEvent(QResizeEvent* event) {
    SurfaceView::resizeEvent(event);
    const int side = width();
    image_->setGeometry(0, 0, side, side);
    const int line = name_->sizeHint().height();
    // The name is centred in the strip under the square picture. With a side of 100, a strip of 30
    // and a line of 16 its top is 100 + 15 - 8 = 107. The width leaves 8 on both sides and stops
    // at 0 for a tile narrower than 16.
    name_->setGeometry(8, side + int(chooserNameHeight / 2) - line / 2, std::max(0, width() - 16), line);
}

void PickerPhotoButton::mousePressEvent(QMouseEvent* event) {
    // An accepted press makes Qt send the matching release to this tile and keeps the press from
    // going on to the grid.
    event->accept();
}

void PickerPhotoButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The choice is made on release, so dragging off the tile before letting go cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onPress();
    }
}

void PickerPhotoButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        onPress();
        return;
    }
    SurfaceView::keyPressEvent(event);
}

PickerChooserView::PickerChooserView(std::shared_ptr<ProfileImagePickerModel> model, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model)) {
    const Font regular = Brand::font(13, FontWeight::regular());

    uploadButton_ = new PillButton("Upload from computer", std::string("square.and.arrow.up"),
                                   PillButton::Tone::primary, PillButton::Size::regular, this);
    connect(uploadButton_, &QAbstractButton::clicked, this, [this] { onUploadFromComputer(); });

    auto* headerIcon = new ImageView(this);
    headerIcon->setImage(SymbolImage::named("photo.badge.plus", 13, FontWeight::semibold()));
    headerIcon->setTint(Brand::textPrimary());
    auto* headerLabel = makeSingleLineLabel(
        "Or choose from your library", Brand::font(13, FontWeight::semibold()), Brand::textPrimary(), this);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(headerIcon);
    header->addWidget(headerLabel);
    header->addStretch();

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search your photos…"));
    search_->setAccessibleName(QStringLiteral("Search library photos"));
    search_->setClearButtonEnabled(true);
    // textChanged also fires for the clear button and for text set from code, so the library's
    // search follows the field in those cases too.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_->library()->search(text.toStdString()); });

    errorLabel_ = new Label("", this);
    errorLabel_->setFont(regular);
    errorLabel_->setTextColor(Brand::dynamicColor(0xC8341F, 0xE04A33));
    errorLabel_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    errorLabel_->setHorizontalCompressionResistance(250);
    errorLabel_->hide();
    preparing_ =
        makeSingleLineLabel("Preparing full-resolution image…", regular, Brand::textSecondary(), this);
    loading_ = makeSingleLineLabel("Loading photos…", regular, Brand::textSecondary(), this);

    failure_ = new QWidget(this);
    auto* failureColumn = new QVBoxLayout(failure_);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failureColumn->setSpacing(8);
    // Adding the label to this column moves it under failure_, although it was made with the
    // chooser as parent. The retry button moves the same way, so hiding failure_ hides both.
    failureColumn->addWidget(
        makeSingleLineLabel("Unable to load your library.", regular, Brand::textPrimary(), this));
    retry_ = new PillButton("Try again", std::nullopt, PillButton::Tone::secondary, PillButton::Size::regular,
                            this);
    // The call's result is dropped: success or failure shows through the query's status, which
    // render() reads.
    connect(retry_, &QAbstractButton::clicked, this, [this] { (void)model_->library()->query()->refetch(); });
    failureColumn->addWidget(retry_, 0, Qt::AlignLeft);

    grid_ = new RecyclingGrid(this);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->viewport()->setAutoFillBackground(false);
    grid_->setAccessibleName(QStringLiteral("Library photos"));
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setFixedHeight(0);
    // The chooser is the grid's model itself. photos_ is still empty at this point, so the grid
    // starts with no items, and its height stays 0 until render() works one out.
    grid_->setModel(this);

    emptyLabel_ = new Label("", this);
    emptyLabel_->setFont(regular);
    emptyLabel_->setTextColor(Brand::textSecondary());
    emptyLabel_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    emptyLabel_->setHorizontalCompressionResistance(250);
    emptyLabel_->setAlignment(Label::Alignment::center);
    loadMore_ = new PillButton("Load more", std::nullopt, PillButton::Tone::secondary,
                               PillButton::Size::regular, this);
    connect(loadMore_, &QAbstractButton::clicked, this,
            [this] { (void)model_->library()->query()->fetchNextPage(); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(16);
    root->addWidget(uploadButton_, 0, Qt::AlignLeft);
    // The layout already puts 16 between neighbours, so the extra space is the wanted gap less
    // that: 12 more for a gap of 28.
    root->addSpacing(28 - 16);
    root->addLayout(header);
    root->addSpacing(12 - 16);
    root->addWidget(search_);
    root->addWidget(errorLabel_);
    root->addWidget(preparing_);
    root->addWidget(loading_);
    root->addWidget(failure_);
    root->addWidget(grid_);
    root->addWidget(emptyLabel_);
    root->addWidget(loadMore_, 0, Qt::AlignLeft);
    // The stretch takes the spare height and keeps the rows at the top. Hidden widgets take no
    // room in a Qt layout, so the visibility set in render() also closes their gaps.
    root->addStretch(1);

    // This has to stay last: render() touches nearly every widget made above, and a first run
    // during construction would otherwise meet unset pointers.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
}

// Pages may repeat a photo (the order can change between pages): the place keeps keys unique.
QString PickerChooserView::keyOfItem(int item) const {
    // If photo 7 comes at places 0 and 30, its keys are "0:7" and "30:7". The price is that a
    // photo that moves to another place gets a new key.
    return QString::number(item) + QLatin1Char(':') + QString::number(photos_[std::size_t(item)].id);
}

RecyclingGrid::Layout PickerChooserView::layoutForWidth(int viewportWidth) const {
    RecyclingGrid::Layout layout;
    layout.columns = 3;
    layout.spacing = int(chooserColumnGap);
    // The gap below a row is part of the row's height, and PickerPhotoCell leaves it empty. The
    // sum is rounded once, so the parts do not each add a rounding error.
    layout.rowHeight =
        int(std::lround(chooserTileSide(viewportWidth) + chooserNameHeight + chooserColumnGap));
    return layout;
}

QWidget* PickerChooserView::makeCell() {
    auto* tile = new PickerPhotoButton;
    // The stored callback holds the model weakly, so a tile does not keep it alive. The id is read
    // from the tile at the time of the press, because the tile may have been filled with another
    // photo since it was made.
    std::weak_ptr<ProfileImagePickerModel> weak = model_;
    tile->onPress.subscribe(lifetime_, [weak, tile, this] {
        // A dimmed tile (a photo is being prepared) takes no choice.
        if (dimmed_) {
            return;
        }
        if (auto model = weak.lock()) {
            (void)model->choosePhoto(tile->photoId());
        }
    });
    return new PickerPhotoCell(tile);
}

void PickerChooserView::configureCell(QWidget* cell, int item) {
    // The cast holds because makeCell is where the grid's cells come from, and it returns a
    // PickerPhotoCell.
    auto* tile = static_cast<PickerPhotoCell*>(cell)->tile();
    const PhotoSummary& photo = photos_[std::size_t(item)];
    tile->configure(photo);
    // A reused cell may still carry the effect of its last use, so it is set either way. The model
    // is asked instead of dimmed_, because render() reloads the grid before it brings dimmed_ up
    // to date.
    dim(tile, model_->preparing());
}

QString PickerChooserView::accessibleText(int item) const {
    // The text comes from photos_ and not from a tile, so it is there for items scrolled out of
    // view as well. It matches the wording PickerPhotoButton::configure gives the tile.
    return QString::fromStdString("Choose " + photos_[std::size_t(item)].filename);
}

PickerPhotoButton* PickerChooserView::tileAt(int index) const {
    auto* cell = static_cast<PickerPhotoCell*>(grid_->cellOfItem(index));
    // An item without a live cell gives null here, so callers have to test the result.
    return cell ? cell->tile() : nullptr;
}

void PickerChooserView::dim(PickerPhotoButton* tile, bool preparing) const {
    if (preparing) {
        // A widget owns its graphics effect and deletes it when another one or null is set. Each
        // tile therefore gets a new effect, and none may be shared or kept for later.
        auto* effect = new QGraphicsOpacityEffect(tile);
        effect->setOpacity(0.5);
        tile->setGraphicsEffect(effect);
    } else {
        tile->setGraphicsEffect(nullptr);
    }
}

// Can be run at any time and repeated: each part is set from the model's current state, and the
// costly or audible steps run only on a change.
void PickerChooserView::render() {
    const std::string& error = model_->error();
    // An error is announced once, not on every redraw. Since an empty error is stored too, the
    // same message is announced again if it returns after being cleared.
    if (error != shownError_) {
        shownError_ = error;
        if (!error.empty()) {
            postAccessibilityAnnouncement(error, true);
        }
    }
    errorLabel_->setText(error);
    errorLabel_->setVisible(!error.empty());
    const bool preparing = model_->preparing();
    preparing_->setVisible(preparing);
    const auto& library = *model_->library();
    const auto& query = *library.query();
    loading_->setVisible(query.status() == QueryStatus::pending);
    failure_->setVisible(query.status() == QueryStatus::error);
    auto items = query.items();
    // Resizing and unrelated model changes also lead here, so the grid is reloaded only when the
    // items differ.
    if (items != photos_) {
        photos_ = std::move(items);
        // A photo whose record changed keeps its key: every tile is filled again.
        std::set<QString> changed;
        for (int item = 0; item < int(photos_.size()); ++item) {
            changed.insert(keyOfItem(item));
        }
        // The grid's callbacks read photos_, so it must already hold the new items when this is
        // called.
        grid_->reloadData(changed);
    }
    if (preparing != dimmed_) {
        dimmed_ = preparing;
        // Cells filled by a reload are dimmed in configureCell. This loop is for the tiles already
        // on screen when only the preparing state changes.
        for (const auto& [index, cell] : grid_->liveCells()) {
            dim(static_cast<PickerPhotoCell*>(cell)->tile(), preparing);
        }
    }
    const int height = int(std::lround(chooserGridHeight(width(), photos_.size())));
    // Setting the height makes the parent lay out again, which can resize this view and bring it
    // back here. Skipping an unchanged height ends that circle.
    if (grid_->height() != height || grid_->minimumHeight() != height) {
        grid_->setFixedHeight(height);
    }
    // Below the limit the grid is as tall as its rows and has nothing to scroll.
    grid_->setVerticalScrollBarPolicy(height >= chooserGridLimit ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
    grid_->setVisible(!photos_.empty());
    const auto empty = library.emptyMessage();
    emptyLabel_->setText(empty.value_or(""));
    emptyLabel_->setVisible(empty.has_value());
    const auto& pages = query.pages();
    // The last page alone tells whether more follow. The checks before it matter, as back() on an
    // empty list is undefined.
    loadMore_->setVisible(pages && !pages->empty() && pages->back().hasNextPage);
    // The button is off while a page is on its way, so a second click cannot ask for another one
    // meanwhile.
    loadMore_->setEnabled(!query.isFetchingNextPage());
}

void PickerChooserView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tile side depends on the width, so the grid's height has to be worked out again.
    render();
}

} // namespace korvane
