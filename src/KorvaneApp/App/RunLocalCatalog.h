#pragma once

#include "Concurrency/Async.h"

#include <functional>
#include <memory>
#include <string>

namespace korvane {

class LocalCatalogService;
class SessionRuntime;
class TransfersModel;

// The catalog service of the running application, over the run's network service, its signed-in
// user and its transfer model; the own preview window's present and close are passed in.
std::shared_ptr<LocalCatalogService>
liveLocalCatalog(SessionRuntime& runtime, std::weak_ptr<TransfersModel> transfers,
                 std::function<Async<bool>(std::string, std::string)> present, std::function<void()> close);

// The run's one catalog service, made, started and tied to its account changes and shut-down on
// first use.
std::shared_ptr<LocalCatalogService>
runLocalCatalog(SessionRuntime& runtime, std::weak_ptr<TransfersModel> transfers,
                std::function<Async<bool>(std::string, std::string)> present, std::function<void()> close);

} // namespace korvane
