#include "Concurrency/FreedMemory.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Widgets need an application object; tests never open a real window.
int main(int argc, char** argv) {
    // The allocator as the program sets it before its threads start: what a suite measures of its
    // memory (a hostile case's peak) is what the program would hold, not the pages glibc's default
    // keeps in its arenas after large blocks were freed.
    korvane::limitAllocatorRetention();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The suite's own cache folder, gone with it. The program's picture downloads are kept on disk
    // under the user's cache folder by URL, and a local service's URL names its port: a later run,
    // or one beside, whose service got the same port would be handed those pictures without asking
    // its service for them, and what a case counts of its service's work would be short.
    const korvane::testing::TemporaryDirectory cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
