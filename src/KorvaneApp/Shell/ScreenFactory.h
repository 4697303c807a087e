#pragma once

#include "KorvaneApp/Runtime/SidebarItem.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"

#include <QWidget>
#include <memory>
#include <string>

namespace korvane {

class AppController;
class CameraModel;
class SessionRuntime;

// What stands in the window for a screen that is not built yet: the screen's symbol and its
// name. It gives the toolbar nothing and the window its item's title.
class PlaceholderScreen final : public QWidget, public ScreenChrome {
public:
    PlaceholderScreen(std::string name, std::string symbol, QWidget* parent = nullptr);
    const std::string& name() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    std::string symbol_;
};

// One maker per screen, each a new widget over the run's components, so each can be pointed at
// its real screen on its own.
QWidget* makeTobrinScreen(const std::shared_ptr<AppController>& app,
                          const std::shared_ptr<SessionRuntime>& runtime);
QWidget* makeLibraryScreen(const std::shared_ptr<AppController>& app,
                           const std::shared_ptr<SessionRuntime>& runtime);
QWidget* makeJourneysScreen(const std::shared_ptr<AppController>& app,
                            const std::shared_ptr<SessionRuntime>& runtime);
QWidget* makeVideosScreen(const std::shared_ptr<AppController>& app,
                          const std::shared_ptr<SessionRuntime>& runtime);
QWidget* makeSpotsScreen(const std::shared_ptr<AppController>& app,
                         const std::shared_ptr<SessionRuntime>& runtime);
QWidget* makeUploadScreen(const std::shared_ptr<AppController>& app,
                          const std::shared_ptr<SessionRuntime>& runtime);
QWidget* makeLocalPhotosScreen(const std::shared_ptr<AppController>& app,
                               const std::shared_ptr<SessionRuntime>& runtime);
QWidget* makeCameraScreen(const std::shared_ptr<AppController>& app,
                          const std::shared_ptr<SessionRuntime>& runtime);
QWidget* makeProfileScreen(const std::shared_ptr<AppController>& app,
                           const std::shared_ptr<SessionRuntime>& runtime);

// The run's camera model as the screens and the sidebar share it: made on first use with the
// application's camera dependencies, its folder question on the main window.
std::shared_ptr<CameraModel> runCameraModel(SessionRuntime& runtime);
// The main window while it is on screen.
QWidget* visibleMainWindow();

// The screen of an item, by the makers above.
QWidget* makeScreen(SidebarItem item, const std::shared_ptr<AppController>& app,
                    const std::shared_ptr<SessionRuntime>& runtime);

// The sign-in phase's content.
QWidget* makeSignInScreen(const std::shared_ptr<AppController>& app,
                          const std::shared_ptr<SessionRuntime>& runtime);

} // namespace korvane
