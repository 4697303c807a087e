#include "KorvaneCore/client/MultipartFormDataBuilder.h"

#include "Crypto/Crypto.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

std::string cleaned(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\r', '_');
    std::replace(out.begin(), out.end(), '\n', '_');
    std::replace(out.begin(), out.end(), '"', '_');
    return out;
}

} // namespace

std::string MultipartFormDataBuilder::build(const std::vector<MultipartUploadPart>& parts,
                                            std::string_view boundary) {
    std::string body;
    for (const auto& part : parts) {
        body += "--";
        body += boundary;
        body += "\r\nContent-Disposition: form-data; name=\"";
        body += cleaned(part.fieldName);
        body += "\"; filename=\"";
        body += cleaned(part.filename);
        body += "\"\r\nContent-Type: ";
        body += part.mimeType;
        body += "\r\n\r\n";
        body += part.data;
        body += "\r\n";
    }
    body += "--";
    body += boundary;
    body += "--\r\n";
    return body;
}

std::string MultipartFormDataBuilder::newBoundary(std::string_view prefix) {
    return std::string(prefix) + Text::asciiUppercased(Crypto::randomUUID());
}

std::string MultipartFormDataBuilder::contentType(std::string_view boundary) {
    return "multipart/form-data; boundary=" + std::string(boundary);
}

} // namespace korvane
