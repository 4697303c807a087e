/*
 * Builds a placeholder settings window: one widget with a centred label whose text depends on the
 * chosen tab. The factory takes the application controller without reading it and hands the window
 * to the caller.
 */
#include "KorvaneMacApp/Entry/SettingsWindowFactory.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace korvane {

namespace {

// TEMPORARY: a labelled window in place of the settings window until its panes are built here.
class PlaceholderSettingsWindow final : public SettingsWindow {
public:
    PlaceholderSettingsWindow() {
        window_.setObjectName(QStringLiteral("KorvaneSettingsWindow"));
        window_.setWindowTitle(QStringLiteral("Settings"));
        window_.resize(560, 360);
        auto* layout = new QVBoxLayout(&window_);
        label_ = new QLabel(&window_);
        label_->setAlignment(Qt::AlignCenter);
        layout->addWidget(label_);
        // Comes last because selectTab writes through label_, which is null until the label is
        // made.
        selectTab(0);
    }

    QWidget* window() override { return &window_; }
    void selectTab(int index) override {
        label_->setText(index == 1 ? QStringLiteral("Settings (placeholder): Uploads")
                                   : QStringLiteral("Settings (placeholder)"));
    }

private:
    // Held by value and without a parent; its layout and label are its children and go with it.
    QWidget window_;
    QLabel* label_ = nullptr;
};

} // namespace

std::unique_ptr<SettingsWindow> makeSettingsWindow(std::shared_ptr<AppController> app) {
    (void)app;
    return std::make_unique<PlaceholderSettingsWindow>();
}

} // namespace korvane
