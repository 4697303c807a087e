#include "KorvaneCore/assistant/AlbumArticleToolOutputs.h"

#include "KorvaneCore/assistant/LenientReading.h"

namespace korvane {

SaveAlbumArticleOutput JSONCoder<SaveAlbumArticleOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "SaveAlbumArticleOutput");
    SaveAlbumArticleOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.albumId = decodeLenientInt(m, "albumId");
    o.albumName = decodeLenient<std::string>(m, "albumName").value_or("");
    o.articleId = decodeLenientInt(m, "articleId");
    o.language = decodeLenient<std::string>(m, "language").value_or("");
    o.revision = decodeLenient<std::int64_t>(m, "revision").value_or(0);
    o.title = decodeLenient<std::string>(m, "title").value_or("");
    o.created = decodeLenient<bool>(m, "created").value_or(false);
    return o;
}

GetAlbumArticleOutput JSONCoder<GetAlbumArticleOutput>::decode(const JSONValue& value) {
    const auto& top = decodeObject(value, "GetAlbumArticleOutput");
    GetAlbumArticleOutput o;
    o.success = decodeLenient<bool>(top, "success").value_or(false);
    auto data = top.find("data");
    if (data == top.end() || !data->second.objectValue()) {
        throw AssistantDecodingError("data", "Expected the article's data as an object");
    }
    const auto& m = *data->second.objectValue();
    o.albumId = decodeLenientInt(m, "albumId");
    o.albumName = decodeLenient<std::string>(m, "albumName").value_or("");
    o.hasArticle = decodeLenient<bool>(m, "hasArticle").value_or(false);
    o.status = decodeLenient<AssistantArticlePreview::Status>(m, "status");
    o.language = decodeLenientText(m, "language");
    o.title = decodeLenient<std::string>(m, "title");
    o.content = decodeLenient<std::string>(m, "content");
    o.truncated = decodeLenient<bool>(m, "truncated").value_or(false);
    return o;
}

} // namespace korvane
