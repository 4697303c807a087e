#include "KorvaneCCAPI/models/CCAPIAFAreaGroup.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto afAreaGroupFields = CCAPIFieldTable<CCAPIAFAreaGroup>("CCAPIAFAreaGroup")
                                       .optional("afareanum", &CCAPIAFAreaGroup::afareanum)
                                       .optional("afarea", &CCAPIAFAreaGroup::afarea);

} // namespace

CCAPIAFAreaGroup CCAPIAFAreaGroup::decodeJSON(const JSONValue& json) {
    return afAreaGroupFields.decode(json);
}

} // namespace korvane
