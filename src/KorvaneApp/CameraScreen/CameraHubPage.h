#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/CameraScreen/CameraHubRules.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "UI/HoverTracker.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane {

class CameraModel;

// One large card of the hub: a symbol, a title and a detail in a rounded box whose stroke lights
// up under the pointer. A click released inside it, Space, Return or an accessibility press tells
// `onPress`; a release outside does nothing. It takes keyboard focus and shows a rounded ring.
class CameraHubCard : public QWidget {
public:
    CameraHubCard(const std::string& title, const std::string& detail, const std::string& symbol,
                  QWidget* parent = nullptr);
    ~CameraHubCard() override;

    bool hovering() const { return hovering_; }

    Event<> onPress;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void press();

    bool hovering_ = false;
    HoverTracker hover_;
};

// The camera screen's home page while a camera is connected: the camera's name, lens and address
// with its battery, and a card for each camera page. The column is built again only when the
// camera or its battery level changed. GUI thread only.
class CameraHubPage : public CameraPage {
public:
    explicit CameraHubPage(std::shared_ptr<CameraModel> model, QWidget* parent = nullptr);

    double maxContentWidth() const override { return 900; }

    void render();
    // Shows that camera page: the model's route.
    void open(const CameraRoute& route);

    const std::optional<CameraHubRules::Shown>& shown() const { return shown_; }

private:
    std::shared_ptr<CameraModel> model_;
    std::optional<CameraHubRules::Shown> shown_;
    std::unique_ptr<Lifetime> cardsLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane
