#include "KorvaneCCAPI/models/CCAPIAFFrameInformation.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto afFrameInformationFields = CCAPIFieldTable<CCAPIAFFrameInformation>("CCAPIAFFrameInformation")
                                              .optional("afframenum", &CCAPIAFFrameInformation::afframenum)
                                              .optional("afframe", &CCAPIAFFrameInformation::afframe)
                                              .optional("visible", &CCAPIAFFrameInformation::visible);

} // namespace

CCAPIAFFrameInformation CCAPIAFFrameInformation::decodeJSON(const JSONValue& json) {
    return afFrameInformationFields.decode(json);
}

} // namespace korvane
