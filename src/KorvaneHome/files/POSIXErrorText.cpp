/*
 * Turns an error number into a single line of text: a lookup picks the name and description, which
 * are then joined with the operation and, when given, the quoted path.
 */
#include "KorvaneHome/files/POSIXErrorText.h"

#include "KorvaneHome/files/POSIXFailure.h"
#include "Text/ASCIICase.h"

#include <cerrno>

namespace korvane {

namespace {

struct Wording {
    std::string name;
    std::string description;
};

Wording wording(int code) {
    // By the constants, not their numbers: the numbers differ between systems (ELOOP is 40 here).
    switch (code) {
    case ENOENT:
        return {"ENOENT", "no such file or directory"};
    case EACCES:
        return {"EACCES", "permission denied"};
    case ENOTDIR:
        return {"ENOTDIR", "not a directory"};
    case EISDIR:
        return {"EISDIR", "illegal operation on a directory"};
    case ELOOP:
        return {"ELOOP", "too many symbolic links encountered"};
    case EPERM:
        return {"EPERM", "operation not permitted"};
    case EIO:
        return {"EIO", "i/o error"};
    default:
        // Lowercased to match the fixed texts above: ENOSPC, 28 on Linux, becomes "E28" with "no
        // space left on device".
        return {"E" + std::to_string(code), Text::asciiLowercased(POSIXFailure::describe(code))};
    }
}

} // namespace

std::string posixErrorText(int code, std::string_view operation, std::optional<std::string_view> path) {
    Wording w = wording(code);
    std::string text = w.name + ": " + w.description + ", " + std::string(operation);
    // Tests presence, not length: an empty path still adds '', while an absent one ends the text
    // at the operation.
    if (path) {
        text += " '";
        text += *path;
        text += "'";
    }
    return text;
}

} // namespace korvane
