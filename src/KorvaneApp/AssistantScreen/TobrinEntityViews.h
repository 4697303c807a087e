#pragma once

#include "KorvaneApp/Assistant/TobrinEntityTarget.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneAppCore/assistant/ChatLink.h"
#include "KorvaneCore/assistant/AssistantEntity.h"

#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace korvane {

class RemoteImageView;

// Where the square photo tiles of a reply go: six columns 6 pt apart, a side of a sixth of the
// width left after the gaps, never below 24 pt (tiles then run past the width).
struct TobrinPhotoGridGeometry {
    static constexpr int columns = 6;
    static constexpr double spacing = 6;
    static constexpr double minimumSide = 24;

    // The width left for tiles: the view's less the five gaps, or 730 before it has one.
    static double availableWidth(double width);
    static double side(double width);
    static double step(double width) { return side(width) + spacing; }
    static QPointF origin(std::int64_t index, double width);
    static double height(std::int64_t tiles, double width);
};

// How many photo tiles a grid shows: at most twelve until expanded; from thirteen photos the
// twelfth tile offers the rest.
struct TobrinPhotoGridPlan {
    std::int64_t shown = 0;
    std::optional<std::int64_t> more; // the photos the "more" tile stands for

    static constexpr std::int64_t limit = 12;
    static TobrinPhotoGridPlan of(std::int64_t photos, bool expanded);
    std::string moreText() const;  // "+2"
    std::string moreLabel() const; // "Show 2 more photos"
};

// The cards a list shows: a few of each kind, in the order the kinds first appear, until the
// user asks for the rest.
struct TobrinCardListPlan {
    std::vector<AssistantEntity> cards;
    std::int64_t hidden = 0;

    static std::int64_t limit(AssistantEntityKind kind);
    static TobrinCardListPlan of(const std::vector<AssistantEntity>& entities, bool expanded);
    // "Show 3 more"; none when nothing is hidden.
    std::optional<std::string> showMoreTitle() const;
};

// The photos of a reply as square tiles, twelve at most until the "more" tile is pressed.
class TobrinPhotoGridView : public QWidget {
public:
    TobrinPhotoGridView(std::vector<PhotoEntity> photos, TobrinHost* host, QWidget* parent = nullptr);

    const std::vector<TobrinClickableView*>& tiles() const { return tiles_; }
    bool expanded() const { return expanded_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTiles();
    void layoutTiles();

    std::vector<PhotoEntity> photos_;
    TobrinHostRef host_;
    bool expanded_ = false;
    std::vector<TobrinClickableView*> tiles_;
};

// One generated picture, large and rounded, at most 360 pt wide.
class TobrinMadeImageView : public TobrinClickableView {
public:
    TobrinMadeImageView(const GeneratedImageEntity& image, const AssistantEntity& entity, TobrinHost* host,
                        QWidget* parent = nullptr);
    // Width over height, clamped to 0.4 … 2.5; 1 without a size.
    static double ratio(const AssistantEntityImage& image);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RemoteImageView* image_;
    double ratio_ = 1;
};

// One entity as a card: thumbnail, title and subtitle, and where it opens.
class TobrinEntityCard : public TobrinClickableView {
public:
    TobrinEntityCard(const AssistantEntity& entity, TobrinHost* host, QWidget* parent = nullptr);
};

// The entities that are neither photos nor generated pictures, as cards.
class TobrinCardListView : public QWidget {
public:
    TobrinCardListView(std::vector<AssistantEntity> entities, TobrinHost* host, QWidget* parent = nullptr);

    std::vector<TobrinEntityCard*> cards() const;
    QPushButton* showMoreButton() const { return showMore_; }
    void showMore();

private:
    void build();

    TobrinColumn* column_;
    std::vector<AssistantEntity> entities_;
    TobrinHostRef host_;
    bool expanded_ = false;
    QPushButton* showMore_ = nullptr;
};

// The entities of a reply: the photo grid, the generated pictures, then the cards.
class TobrinEntitiesView : public QWidget {
public:
    explicit TobrinEntitiesView(TobrinHost* host, QWidget* parent = nullptr);

    void setEntities(const std::vector<AssistantEntity>& entities);
    std::vector<QWidget*> arrangedSubviews() const { return column_->arrangedSubviews(); }

private:
    TobrinColumn* column_;
    std::vector<AssistantEntity> entities_;
    TobrinHostRef host_;
};

// The actions of the entity views; each does nothing once the host is gone.
namespace TobrinEntityActions {
void open(const TobrinHostRef& host, const TobrinEntityTarget& target);
// "Add to Message" when the entity can be referenced; none otherwise.
std::optional<TobrinMenuItem*> addToMessage(const TobrinHostRef& host, const AssistantEntity& entity);
} // namespace TobrinEntityActions

} // namespace korvane
