#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Library/PhotoHistogram.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"

#include <QWidget>
#include <optional>
#include <string>

namespace korvane {

// The inspector's small tone graph of a picture: fetched at 256 pixels through the remote
// pictures, binned on the worker pool, kept in the shared cache of 120. `luma` draws one neutral
// curve (the library), `channels` three faint channel areas under the luma curve (the viewer).
// GUI thread only.
class PhotoHistogramView : public QWidget {
public:
    enum class Style { luma = 0, channels = 1 };
    static constexpr int bins = 64;
    static constexpr int pictureSize = 256;

    explicit PhotoHistogramView(Style style, QWidget* parent = nullptr,
                                RemoteImagePipeline& pipeline = RemoteImagePipeline::shared());

    Style style() const { return style_; }
    const std::optional<std::string>& key() const { return key_; }
    // The picture address whose graph is wanted; none clears the graph and stops its load.
    void setKey(std::optional<std::string> key);
    const std::optional<PhotoHistogram>& histogram() const { return histogram_; }
    bool isLoading() const { return task_.has_value() && !task_->isFinished(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Async<void> load(std::string url, std::string key);

    Style style_;
    RemoteImagePipeline& pipeline_;
    std::optional<PhotoHistogram> histogram_;
    std::optional<std::string> key_;
    std::optional<Task<void>> task_;
    Lifetime lifetime_;
};

} // namespace korvane
