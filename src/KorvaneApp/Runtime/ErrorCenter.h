#pragma once

#include "KorvaneApp/Runtime/ErrorCenterScope.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "Observation/Observable.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The one place that collects the failures the user must see. The main window presents the
// oldest notice and dismisses it by id once the user closed it. The list stays short (at most 3),
// drops repeats, and keeps no secret in any text; each notice carries the technical detail and
// the server's trace identifier for support. GUI thread only.
class ErrorCenter final : public ErrorReporter {
public:
    using Scope = ErrorCenterScope;

    static constexpr std::size_t detailLimit = 4000;

    struct Notice {
        std::string id; // a fresh UUID, the key for dismissing it
        Scope scope;
        std::string message;               // redacted, at most 1000 user-perceived characters
        std::optional<std::string> detail; // redacted, at most 4000; none without an error or anything to add
        std::optional<std::string> traceID;

        bool operator==(const Notice&) const = default;
    };

    // The notices on show, oldest first.
    const std::vector<Notice>& notices() const { return notices_.get(); }

    // Adds a notice, unless the error is a cancellation or the same scope shows the same message
    // already. With 4 notices the second-oldest goes: the one on show stays until dismissed.
    void report(std::exception_ptr error, std::string message, Scope scope) override;
    // Removes every notice with that id; tells observers even when none matched.
    void dismiss(const std::string& id);

private:
    Observable<std::vector<Notice>> notices_;
};

} // namespace korvane
