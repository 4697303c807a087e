#pragma once

#include "KorvaneApp/Uploads/UploadShell.h"

#include <memory>

namespace korvane {

class AppController;
class SessionRuntime;
class UploadsSource;

// The uploads page's record for the running application. It holds the controller, the runtime
// and the uploads (the runtime's transfer model) weakly: once one is gone its closures answer
// their defaults. Made with the uploads screen.
UploadShell makeUploadShell(const std::shared_ptr<AppController>& app,
                            const std::shared_ptr<SessionRuntime>& runtime,
                            const std::shared_ptr<UploadsSource>& uploads);

} // namespace korvane
