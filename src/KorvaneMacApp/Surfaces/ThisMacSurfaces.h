#pragma once

#include "KorvaneMacApp/Runtime/Observing.h"
#include "KorvaneMacApp/Uploads/IncomingFiles.h"

#include <memory>
#include <vector>

namespace korvane {

class AppController;

// What the application shows and takes in outside its main window while it runs. So far the
// files handed in from other programs: they reach the uploads or the assistant once the
// application is ready and someone is signed in, and wait until then. Main actor only.
class ThisMacSurfaces {
public:
    explicit ThisMacSurfaces(std::shared_ptr<AppController> app);
    ~ThisMacSurfaces();
    ThisMacSurfaces(const ThisMacSurfaces&) = delete;
    ThisMacSurfaces& operator=(const ThisMacSurfaces&) = delete;

    // Begins following the controller; called once.
    void start();
    // Ends the following; waiting files stay where they are.
    void stop();

    IncomingFiles& incoming() { return incoming_; }

    // The incoming files' hooks over the controller, each doing nothing once it is gone.
    static IncomingFiles::Hooks incomingHooks(std::weak_ptr<AppController> app);

private:
    std::shared_ptr<AppController> app_;
    IncomingFiles incoming_;
    std::vector<Observing> observers_;
};

} // namespace korvane
