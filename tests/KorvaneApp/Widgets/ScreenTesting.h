#pragma once

#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// What the screens' widget tests share: letting the test loop and Qt run, and pictures of a
// widget in both appearances.
namespace korvane::testing {

// A few rounds of the test loop's ready work and Qt's posted events.
inline void settleLoopAndQt(TestLoop& loop) {
    for (int i = 0; i < 5; ++i) {
        loop.runUntilIdle();
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// Settles until the condition holds, waiting on the loop for work of other threads (workers,
// loopback servers) in between; the condition's value at the end.
inline bool settleLoopAndQtUntil(TestLoop& loop, const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        settleLoopAndQt(loop);
        if (!done()) {
            loop.runUntil(done, std::chrono::milliseconds(5));
        }
    }
    settleLoopAndQt(loop);
    return done();
}

// The widget's picture in the light and the dark appearance, as `<name>-light.png` and
// `<name>-dark.png` in the folder; the stock controls take the application's palette of each.
inline void shootInBothAppearances(QWidget* widget, const QString& folder, const std::string& name,
                                   const std::function<void()>& settle) {
    QDir out(folder);
    out.mkpath(".");
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::set(widget, appearance);
        widget->setPalette(applicationPalette(appearance));
        settle();
        ASSERT_TRUE(widget->grab().toImage().save(
            out.filePath(QString::fromStdString(name + "-" + suffix + ".png"))));
    }
    Appearance::set(widget, std::nullopt);
    widget->setPalette(QPalette());
}

} // namespace korvane::testing
