#include "KorvaneGraphQL/SelectionSet.h"

#include "KorvaneGraphQL/ResponseObject.h"

namespace korvane::KorvaneAPI {

SelectionSet::SelectionSet(std::shared_ptr<const ResponseObject> object) : object_(std::move(object)) {}

std::string SelectionSet::debugDescription() const { return object_->json().prettyJSONString(); }

std::size_t SelectionSet::hashValue() const { return object_->hash(); }

bool operator==(const SelectionSet& a, const SelectionSet& b) {
    return a.object_ == b.object_ || *a.object_ == *b.object_;
}

} // namespace korvane::KorvaneAPI
