#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"

#include <optional>
#include <string>

namespace korvane {

class LocalPhotoPager;

// The detail view's neighbours in the screen's list: the photo `offset` places away, loading the
// next page once when stepping past the last listed photo while more exist. The caller keeps the
// pager alive across the wait.
Async<std::optional<LocalImageSummary>> pagerNeighbor(LocalPhotoPager& pager, std::string imageId,
                                                      int offset);
// Whether such a photo is listed, or can still be loaded after the end.
bool pagerHasNeighbor(const LocalPhotoPager& pager, const std::string& imageId, int offset);

// The catalog's present and close hooks over the application's one preview window: a refusal of
// the window becomes the catalog's own error, which the catalog's caller reports.
Async<bool> presentLocalPreview(std::string path, std::string title);
void closeLocalPreview();

} // namespace korvane
