#pragma once

// The logger the upload benches hand the ledger and the upload manager.
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"

#include <memory>
#include <string>
#include <vector>

namespace korvane::bench {

// Lines at info and above, made as the program makes them and kept in memory: a bench pays for
// the program's logging without timing a disk.
inline std::shared_ptr<KorvaneLogger> memoryLogger() {
    return std::make_shared<KorvaneLogger>(LogLevel::info, OrderedJSON::Object{}, std::vector<std::string>{},
                                           std::make_shared<MemoryLogDestination>());
}

} // namespace korvane::bench
