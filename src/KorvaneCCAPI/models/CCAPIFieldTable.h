#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCore/json/RecordCoding.h"

// A camera record's table of members: RecordCoding's field table writing in list order, with the
// camera's own value writer (CCAPICoding::encodeValue).
namespace korvane {

template <class R> using CCAPIFieldTable = RecordCoding::FieldTable<R, CCAPIObjectWriter>;

} // namespace korvane
