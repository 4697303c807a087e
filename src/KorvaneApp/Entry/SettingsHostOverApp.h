#pragma once

#include <memory>

namespace korvane {

class AppController;
class SettingsHost;

// The settings window's host over the application controller. It holds the controller as the
// panes and their tasks hold their host: a failure reported after the window closed still
// reaches the controller's error centre.
std::shared_ptr<SettingsHost> makeSettingsHost(std::shared_ptr<AppController> app);

} // namespace korvane
