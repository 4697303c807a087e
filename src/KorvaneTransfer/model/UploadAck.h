#pragma once

#include "KorvaneHome/upload/UploadLedgerLine.h"

namespace korvane {

// The last acknowledgement of an item: the file arrived on the upload host (transfer) or the
// service confirmed it (server). The ledger records the same two steps, so it is one type.
using UploadAck = UploadAcknowledgement;

} // namespace korvane
