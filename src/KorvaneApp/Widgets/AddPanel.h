#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorDescriber.h"

#include <memory>

namespace korvane {

class AppControlling;
class UploadsChooser;

// The addFiles:/addFolder: actions of the screens that can add to the uploads. Runs the folder
// chooser when `folder` is set, else the files chooser, on the GUI thread. A failure becomes a
// notice in the uploads scope worded by `describe` (with a fallback for errors without words);
// when something was added the main window switches to the Uploads screen. The controller is
// held weakly while the panel is up: once it is gone, the outcome is dropped. Never throws, and
// a cancellation is never reported.
Async<void> runAddPanel(bool folder, std::shared_ptr<UploadsChooser> transfers,
                        std::weak_ptr<AppControlling> app, ErrorDescriber describe = describeError);

} // namespace korvane
