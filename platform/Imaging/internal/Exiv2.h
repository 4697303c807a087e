#pragma once

// What every exiv2 reader in this module shares: the one set-up, made before any file is opened.
namespace korvane::exiv2 {

void start();

} // namespace korvane::exiv2
