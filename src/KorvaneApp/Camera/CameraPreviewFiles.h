#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// The temporary files a camera photo's full-size preview is shown from. Each preview is a new
// file "preview-<uuid>.jpg" in a folder only this user reaches; the files stay for the rest of the
// run and the first preview of the next run removes them. GUI thread only.
class CameraPreviewFiles {
public:
    // `folder` makes the folder when it is missing and answers its path, or throws.
    explicit CameraPreviewFiles(std::function<std::string()> folder);

    // Writes `bytes` into a new preview file and answers its path. The first write after the
    // folder was made sweeps the previews earlier runs left there; a folder that cannot be made
    // is thrown as it came, a file that cannot be written as "Unable to preview the photo".
    std::string write(std::string_view bytes);

    // Whether `name` is one of the previews the sweep removes: "preview-", hexadecimal digits
    // and hyphens, then ".jpg" or ".png".
    static bool isPreviewName(std::string_view name);

private:
    std::function<std::string()> folder_;
    bool prepared_ = false;
};

} // namespace korvane
