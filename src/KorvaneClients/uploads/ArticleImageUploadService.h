#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneClients/uploads/ArticleImageRecords.h"
#include "KorvaneClients/uploads/ArticleImageUploadError.h"
#include "KorvaneClients/uploads/UploadExchange.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// Puts one picture into a journey's article: asks the API host for a presigned storage target,
// sends the bytes there, and confirms the stored picture. Keeps no state between uploads, so any
// number may run at once on one instance.
class ArticleImageUploadService {
public:
    struct Options {
        UploadExchange::Loader session{};
    };

    ArticleImageUploadService();
    explicit ArticleImageUploadService(Options options);

    static ArticleImageUploadService& shared();

    // The bytes are sent as they are; width, height and BlurHash are only carried to the
    // confirmation (each left out when absent). A failed step ends the upload; nothing stored or
    // presigned is undone.
    Async<ArticleImageSummaryResponse> uploadArticleImage(std::int64_t journeyId, std::string bytes,
                                                          std::optional<std::int64_t> width,
                                                          std::optional<std::int64_t> height,
                                                          std::optional<std::string> blurhash,
                                                          std::string filename) const;

    // A PUT of the bytes to a presigned storage URL with that content type and nothing else: no
    // identity header and no token go to storage. A status outside 200 to 299 fails with
    // serverError "Upload failed with status <status>".
    Async<void> putData(std::string url, std::string bytes, std::string contentType) const;

private:
    template <class Answer> Async<Answer> send(std::string path, JSONValue body) const;

    Options options_;
    AuthorizedSend authorized_;
};

} // namespace korvane
