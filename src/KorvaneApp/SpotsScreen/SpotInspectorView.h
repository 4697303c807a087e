/*
 * Declares the pane that shows one selected place and passes the user's wishes on. The owner
 * supplies a shared model and a set of callbacks; the pane reads the model to render and calls
 * back for what lies outside it. The public accessors expose the widgets and texts currently
 * shown, while the private methods split into building once and rendering repeatedly.
 */
#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Spots/SpotPin.h"
#include "KorvaneApp/Spots/SunPlanRows.h"
#include "UI/DynamicColor.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class PillButton;
class RemoteImageView;
class SpotInspectorModel;
class StateMessageView;
class SunArcView;

// The trailing pane: the selected place, its cover, a day switcher, the sun's arc and plan, a
// handful of photos and the hand-offs to the assistant and to a web map. It keeps nothing of its
// own: it renders the inspector model whenever what it read changes.
class SpotInspectorView : public QWidget {
public:
    // Each callback may be left empty; the matching click then does nothing. They receive the pin
    // selected at the time of the click.
    struct Actions {
        std::function<void(const SpotPhotoItem&, const SpotPin&)> openPhoto;
        std::function<void(const SpotPin&, const std::vector<SpotPhotoItem>&)> askTobrin;
        std::function<void(const SpotPin&, const std::string& name)> openInMaps;
    };

    SpotInspectorView(std::shared_ptr<SpotInspectorModel> model, Actions actions, QWidget* parent = nullptr);

    StateMessageView* emptyState() const { return empty_; }
    bool showsPlace() const;
    QString emptyTitle() const;
    QString titleText() const;
    QString dayText() const;
    SunArcView* arc() const { return arc_; }
    PillButton* tobrinButton() const { return tobrin_; }
    PillButton* mapsButton() const { return maps_; }
    const std::vector<SunPlanRow>& shownRows() const { return shownRows_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void makeFrame();
    void makeDocument();
    void addTitle(QWidget* content, QVBoxLayout* main);
    void addDayHeader(QWidget* content, QVBoxLayout* main);
    void addPlan(QWidget* content, QVBoxLayout* main);
    void addPhotos(QWidget* content, QVBoxLayout* main);
    void addActions(QWidget* content, QVBoxLayout* main);
    void connectControls();
    QLabel* label(QWidget* parent, const QFont& font, const DynamicColor& colour, bool wraps);
    void restyle();
    void render();
    void renderPlan();
    void renderPhotos(const SpotPin& pin);
    void showRows(const std::vector<SunPlanRow>& rows);
    void announceDay();

    std::shared_ptr<SpotInspectorModel> model_;
    Actions actions_;
    // These widgets belong to Qt's parent tree, so the raw pointers are never deleted here. They
    // are assigned while the constructor runs.
    QScrollArea* scroll_;
    StateMessageView* empty_;
    RemoteImageView* hero_;
    QLabel* title_;
    QLabel* subtitle_;
    QToolButton* previous_;
    QToolButton* next_;
    QLabel* day_;
    PillButton* today_;
    SunArcView* arc_;
    QGridLayout* times_;
    QWidget* timesBox_;
    QLabel* note_;
    QWidget* photoGrid_;
    std::vector<RemoteImageView*> tiles_;
    // The photos of the last render, indexed like tiles_. It can be shorter or longer than the
    // eight tiles, so check an index before using it.
    std::vector<SpotPhotoItem> tilePhotos_;
    QLabel* photoStatus_;
    PillButton* photoRetry_;
    PillButton* tobrin_;
    PillButton* maps_;
    // The rows now in the table, kept to tell whether a rebuild is needed.
    std::vector<SunPlanRow> shownRows_;
    // Labels with the colours to resolve again. The pointers are guarded because table labels are
    // deleted while still listed.
    std::vector<std::pair<QPointer<QLabel>, DynamicColor>> tinted_;
    // Declared last so that it is destroyed first: the observation it owns calls render, which
    // uses the members above.
    Lifetime lifetime_;
};

} // namespace korvane
