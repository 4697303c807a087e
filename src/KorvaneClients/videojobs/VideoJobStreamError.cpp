/*
 * Builds the three errors a video job's stream can end with, each pairing its case with a fixed
 * text; only a refusal by status also carries the server's code.
 */
#include "KorvaneClients/videojobs/VideoJobStreamError.h"

#include <string>

namespace korvane {

VideoJobStreamError VideoJobStreamError::status(int code) {
    return {Case::status, code, "The video job stream was refused with status " + std::to_string(code)};
}

VideoJobStreamError VideoJobStreamError::unauthorized() {
    return {Case::unauthorized, std::nullopt, "No access token for the video job stream"};
}

VideoJobStreamError VideoJobStreamError::invalidURL() {
    return {Case::invalidURL, std::nullopt, "The video job stream's address cannot be formed"};
}

} // namespace korvane
