#pragma once

#include "UI/Image.h"

#include <QIcon>
#include <optional>
#include <string_view>

class QWidget;

namespace korvane {

// The symbol by name, or the nearest drawing this application has when it has none of that
// name (the sidebar toggle is the trailing one mirrored).
std::optional<Image> shellSymbol(std::string_view name, double pointSize = 13);
QIcon shellSymbolIcon(std::string_view name, const QColor& tint, double pointSize = 15);

} // namespace korvane
