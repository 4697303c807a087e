#pragma once

#include "KorvaneApp/LocalPhotosScreen/LocalPhotoGridView.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosHooks.h"

#include <functional>
#include <memory>

class QWidget;

namespace korvane {

class Clock;
class LocalCatalogService;
class LocalThumbnailLoader;

// The detail view and the one preview window as the local photos screen is handed them: the
// detail of a photo over the catalog and the screen's thumbnail loader, and the grid's preview
// of a photo (Space toggles it; the arrow keys pressed in the preview window go to the focus of
// the window it belongs to, so the grid's selection moves and the preview follows). `host` gives
// the window the screen is in; the preview refuses while it is hidden.
LocalPhotosDetailAndPreview makeLocalPhotosDetailAndPreview(LocalPhotosShell shell,
                                                            std::shared_ptr<LocalCatalogService> service,
                                                            std::shared_ptr<LocalThumbnailLoader> loader,
                                                            Clock& clock, std::function<QWidget*()> host);

// The grid's tile images through the screen's thumbnail loader. The failed previews are tried
// again once the catalog's revision has changed since they failed.
LocalTileImages localTileImages(std::shared_ptr<LocalThumbnailLoader> loader,
                                std::shared_ptr<LocalCatalogService> service);

} // namespace korvane
