#include "Concurrency/FreedMemory.h"

#include <QApplication>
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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
