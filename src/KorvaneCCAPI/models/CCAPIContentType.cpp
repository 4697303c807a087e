/*
 * Translates between the content enums and their texts. Each enum has one constant table of pairs,
 * which serves the conversion to text, the conversion from text and the list of all cases. A new
 * enum case therefore needs a row in its table, or the list of all cases will lack it.
 */
#include "KorvaneCCAPI/models/CCAPIContentType.h"

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <utility>

namespace korvane {
namespace {

// Row order matters: allContentTypes returns the cases in this order and the header promises
// declaration order, so a new row goes where the enum has its case.
constexpr std::pair<CCAPIContentType, std::string_view> contentTypes[] = {
    {CCAPIContentType::all, "all"}, {CCAPIContentType::jpeg, "jpeg"}, {CCAPIContentType::hif, "hif"},
    {CCAPIContentType::cr2, "cr2"}, {CCAPIContentType::cr3, "cr3"},   {CCAPIContentType::wav, "wav"},
    {CCAPIContentType::mp4, "mp4"}, {CCAPIContentType::mov, "mov"},   {CCAPIContentType::crm, "crm"},
};
// list has a text here although the header says it sends none, so this table does not decide what
// a request carries. The same holds for main below.
constexpr std::pair<CCAPIContentsKind, std::string_view> contentsKinds[] = {
    {CCAPIContentsKind::list, "list"},
    {CCAPIContentsKind::chunked, "chunked"},
    {CCAPIContentsKind::number, "number"}};
constexpr std::pair<CCAPIContentsOrder, std::string_view> contentsOrders[] = {
    {CCAPIContentsOrder::asc, "asc"}, {CCAPIContentsOrder::desc, "desc"}};
constexpr std::pair<CCAPIContentDataKind, std::string_view> contentDataKinds[] = {
    {CCAPIContentDataKind::main, "main"},
    {CCAPIContentDataKind::thumbnail, "thumbnail"},
    {CCAPIContentDataKind::display, "display"},
    {CCAPIContentDataKind::embedded, "embedded"}};

// Taking the array by reference lets the compiler deduce N and keeps the size for the loop. For
// contentsOrders N is 2 and the result is asc, then desc.
template <class E, std::size_t N> std::vector<E> casesOf(const std::pair<E, std::string_view> (&cases)[N]) {
    std::vector<E> out;
    for (const auto& entry : cases) {
        out.push_back(entry.first);
    }
    return out;
}

} // namespace

std::string rawValue(CCAPIContentType value) {
    return rawValueOfCase(value, contentTypes);
}
std::string rawValue(CCAPIContentsKind value) {
    return rawValueOfCase(value, contentsKinds);
}
std::string rawValue(CCAPIContentsOrder value) {
    return rawValueOfCase(value, contentsOrders);
}
std::string rawValue(CCAPIContentDataKind value) {
    return rawValueOfCase(value, contentDataKinds);
}

std::optional<CCAPIContentType> contentTypeFromRawValue(std::string_view text) {
    return caseOfRawValue(text, contentTypes);
}
std::optional<CCAPIContentsKind> contentsKindFromRawValue(std::string_view text) {
    return caseOfRawValue(text, contentsKinds);
}
std::optional<CCAPIContentsOrder> contentsOrderFromRawValue(std::string_view text) {
    return caseOfRawValue(text, contentsOrders);
}
std::optional<CCAPIContentDataKind> contentDataKindFromRawValue(std::string_view text) {
    return caseOfRawValue(text, contentDataKinds);
}

const std::vector<CCAPIContentType>& allContentTypes() {
    // Built once, on the first call, even when several threads make it together. The vector has
    // static storage, so the returned reference does not dangle after the call; the three
    // functions below work the same way.
    static const auto cases = casesOf(contentTypes);
    return cases;
}
const std::vector<CCAPIContentsKind>& allContentsKinds() {
    static const auto cases = casesOf(contentsKinds);
    return cases;
}
const std::vector<CCAPIContentsOrder>& allContentsOrders() {
    static const auto cases = casesOf(contentsOrders);
    return cases;
}
const std::vector<CCAPIContentDataKind>& allContentDataKinds() {
    static const auto cases = casesOf(contentDataKinds);
    return cases;
}

} // namespace korvane
