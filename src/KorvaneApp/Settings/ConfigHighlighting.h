#pragma once

#include <QString>
#include <vector>

namespace korvane {

// The light colouring of the configuration viewer. It is no YAML parser: four patterns pick out
// scalars, quoted strings, keys and comments, and any text is accepted (the viewer shows plain
// messages through it too). Positions are UTF-16 units of the text.
enum class ConfigTokenKind { plain, scalar, quoted, key, comment };

struct ConfigTextRange {
    int location = 0;
    int length = 0;
    bool operator==(const ConfigTextRange&) const = default;
};

// The kind of every UTF-16 unit: scalar, quoted and key in this order (later ones win where they
// overlap), comments last over everything.
std::vector<ConfigTokenKind> configTokenKinds(const QString& text);

// Where comments run: from a "#" at the start of the text or after a space, tab, carriage return
// or line feed, outside quoted strings, to the end of its line (the terminator not included).
std::vector<ConfigTextRange> yamlCommentRanges(const QString& text);

} // namespace korvane
