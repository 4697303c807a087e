#include "Concurrency/FreedMemory.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <utility>

// Widgets need an application object; tests never open a real window.
int main(int argc, char** argv) {
    // The allocator as the program sets it before its threads start: what a suite measures of its
    // memory (a hostile case's peak) is what the program would hold, not the pages glibc's default
    // keeps in its arenas after large blocks were freed.
    korvane::limitAllocatorRetention();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The suite's own cache and settings folders, gone with it: the user's are shared by every run
    // on the machine. The program's picture downloads are kept on disk under the cache folder by
    // URL, and a local service's URL names its port: a later run, or one beside, whose service got
    // the same port would be handed those pictures without asking its service, and what a case
    // counts of its service's work would be short. Qt's file dialog saves where it was in a settings
    // file under the config folder, locked across processes: a window's thread waiting on another
    // run's lock is a block no case of its own caused.
    const korvane::testing::TemporaryDirectory home;
    for (const auto& [variable, name] :
         {std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_CONFIG_HOME", "config"}}) {
        std::filesystem::create_directory(home / name);
        ::setenv(variable, (home / name).c_str(), 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
