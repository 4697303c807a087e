#pragma once

class QMenuBar;
class QWidget;

namespace korvane {

class CommandResponder;

// The application's menu bar, for the main window: Korvane, File, Edit, View, Go, Upload,
// Window, Help. Items for the application's own commands name `responder` as their target; the
// others go along the chain from the focus. Each menu revalidates its items as it opens.
QMenuBar* buildMainMenu(CommandResponder* responder, QWidget* parent = nullptr);

} // namespace korvane
