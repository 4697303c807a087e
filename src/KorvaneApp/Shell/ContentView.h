#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/SidebarItem.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

class QStackedLayout;

namespace korvane {

class AppController;
class SessionRuntime;

// The screen host: shows the screen of the application's selection, making each screen the first
// time its item is selected and keeping it, hidden, until the host goes (the end of the main
// phase). Tells the window's toolbar which screen is on show. GUI thread only.
class ContentView final : public QWidget {
public:
    using ScreenMaker = std::function<QWidget*(SidebarItem)>;

    // Without a maker, the makers of ScreenFactory.h.
    ContentView(std::shared_ptr<AppController> app, std::shared_ptr<SessionRuntime> runtime,
                ScreenMaker maker = {}, QWidget* parent = nullptr);
    ~ContentView() override;

    std::optional<SidebarItem> shown() const { return shown_; }
    QWidget* currentScreen() const;
    // The screen made for the item, if any.
    QWidget* screen(SidebarItem item) const;

    void show(SidebarItem item);
    // Makes the item's screen, kept hidden, unless it was made already.
    QWidget* make(SidebarItem item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bindChrome();

    std::shared_ptr<AppController> app_;
    std::shared_ptr<SessionRuntime> runtime_;
    std::optional<SidebarItem> shown_;
    std::map<SidebarItem, QPointer<QWidget>> screens_;
    QStackedLayout* stack_;
    ScreenMaker maker_;
    std::optional<Observing> observing_;
    // The subscription to the chrome of the screen on show, made again for each screen shown.
    std::optional<Lifetime> chromeWatch_;
};

} // namespace korvane
