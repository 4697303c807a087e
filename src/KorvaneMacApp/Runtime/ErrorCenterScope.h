#pragma once

namespace korvane {

// Where a user-visible failure notice comes from; notices are told apart by scope and message.
enum class ErrorCenterScope {
    startup,
    auth,
    data,
    uploads,
    config,
    updates,
    localCatalog,
    camera,
    logs,
    app
};

} // namespace korvane
