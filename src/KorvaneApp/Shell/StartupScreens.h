#pragma once

#include "Concurrency/Lifetime.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>

namespace korvane {

class AppController;
class Label;

// The window's content while the program starts or the sign-in state loads: a spinner over one
// line. GUI thread only.
class BootView final : public QWidget {
public:
    explicit BootView(std::string text, QWidget* parent = nullptr);
    const std::string& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
};

// The window's content after a failed start: what went wrong, "Try Again" (also on Return) and,
// for a configuration that cannot be used, "Open Config". GUI thread only.
class RecoveryView final : public QWidget {
public:
    RecoveryView(std::shared_ptr<AppController> app, std::string message, bool canOpenConfig,
                 QWidget* parent = nullptr);

    QPushButton* tryAgainButton() const { return tryAgain_; }
    QPushButton* openConfigButton() const { return openConfig_; }

    // Disabled while the start it began runs.
    void retryStartup();
    void openConfig();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<AppController> app_;
    QPointer<QPushButton> tryAgain_;
    QPushButton* openConfig_ = nullptr;
    Lifetime lifetime_;
};

} // namespace korvane
