#pragma once

#include "KorvaneTransfer/model/UploadNote.h"

#include <string>

namespace korvane {

// The words of everything the upload engine tells of an item, a batch, a refusal or a failure.
std::string uploadNoteText(const UploadNote& note);

// The same as the wording the halves and the hub are handed.
UploadWording uploadWording();

} // namespace korvane
