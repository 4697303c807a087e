/*
 * Decodes the answers of the memory tools, each through its own field table. decode first insists
 * on a JSON object, then lets the table fill the record: a missing success counts as false, while
 * a missing memoryId or content makes the whole decode throw.
 */
#include "KorvaneCore/assistant/MemoryToolOutputs.h"

#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// An empty content passes, since requiredText asks only for a string; a malformed success reads as
// false instead of failing the record.
const auto rememberFactOutputFields =
    RecordCoding::FieldTable<RememberFactOutput>("RememberFactOutput")
        .member(LenientFields::defaulted("success", &RememberFactOutput::success, false))
        .member(LenientFields::integer("memoryId", &RememberFactOutput::memoryId))
        .member(LenientFields::requiredText("content", &RememberFactOutput::content));

const auto forgetMemoryOutputFields =
    RecordCoding::FieldTable<ForgetMemoryOutput>("ForgetMemoryOutput")
        .member(LenientFields::defaulted("success", &ForgetMemoryOutput::success, false))
        .member(LenientFields::integer("memoryId", &ForgetMemoryOutput::memoryId));

} // namespace

RememberFactOutput JSONCoder<RememberFactOutput>::decode(const JSONValue& value) {
    return rememberFactOutputFields.read(decodeObject(value, "RememberFactOutput"));
}

ForgetMemoryOutput JSONCoder<ForgetMemoryOutput>::decode(const JSONValue& value) {
    return forgetMemoryOutputFields.read(decodeObject(value, "ForgetMemoryOutput"));
}

} // namespace korvane
