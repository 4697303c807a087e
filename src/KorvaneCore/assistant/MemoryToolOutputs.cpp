#include "KorvaneCore/assistant/MemoryToolOutputs.h"

#include "KorvaneCore/assistant/LenientReading.h"

namespace korvane {

RememberFactOutput JSONCoder<RememberFactOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "RememberFactOutput");
    RememberFactOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.memoryId = decodeLenientInt(m, "memoryId");
    o.content = decodeRequiredString(m, "content");
    return o;
}

ForgetMemoryOutput JSONCoder<ForgetMemoryOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "ForgetMemoryOutput");
    ForgetMemoryOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.memoryId = decodeLenientInt(m, "memoryId");
    return o;
}

} // namespace korvane
