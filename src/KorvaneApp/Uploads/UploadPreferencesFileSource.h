#pragma once

#include "Concurrency/Locked.h"
#include "KorvaneDesktop/UploadPreferencesFile.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneTransfer/hub/UploadPreferencesSource.h"

#include <memory>

namespace korvane {

// The upload settings of uploads.json, held in memory so that the hub reads them at once, and
// written through the file's actor on every change. A write that fails is logged and still
// changes the settings for the rest of the run; the next start reads the file again.
class UploadPreferencesFileSource final : public UploadPreferencesSource {
public:
    // `initial` is what the file held when the runtime read it, over the file's defaults.
    UploadPreferencesFileSource(std::shared_ptr<UploadPreferencesFile> file,
                                std::shared_ptr<const KorvaneLogger> logger, UploadPreferences initial);
    // Reads the file at `url` at once, then writes through a file actor over the same file.
    static std::shared_ptr<UploadPreferencesFileSource> open(const std::string& url,
                                                             std::shared_ptr<const KorvaneLogger> logger);

    UploadPreferences get() const override;
    // Never fails.
    Async<UploadPreferences> update(UploadPreferencesInput input) override;

private:
    const std::shared_ptr<UploadPreferencesFile> file_;
    const std::shared_ptr<const KorvaneLogger> logger_;
    mutable Locked<UploadPreferences> current_;
};

} // namespace korvane
