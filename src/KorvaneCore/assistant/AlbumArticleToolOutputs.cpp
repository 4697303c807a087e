/*
 * Decodes the answers to saving and to fetching an album's article. The saved article is flat, so
 * one field table reads the whole object. The fetched one is nested: its success flag comes from
 * the top level, and the table then fills the rest of the same record from the inner object.
 */
#include "KorvaneCore/assistant/AlbumArticleToolOutputs.h"

#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// Both ids are listed without a fallback, whereas the texts, the revision and the flags each name
// one.
const auto saveAlbumArticleOutputFields =
    RecordCoding::FieldTable<SaveAlbumArticleOutput>("SaveAlbumArticleOutput")
        .member(LenientFields::defaulted("success", &SaveAlbumArticleOutput::success, false))
        .member(LenientFields::integer("albumId", &SaveAlbumArticleOutput::albumId))
        .member(LenientFields::defaulted("albumName", &SaveAlbumArticleOutput::albumName, ""))
        .member(LenientFields::integer("articleId", &SaveAlbumArticleOutput::articleId))
        .member(LenientFields::defaulted("language", &SaveAlbumArticleOutput::language, ""))
        .member(LenientFields::defaulted("revision", &SaveAlbumArticleOutput::revision, 0))
        .member(LenientFields::defaulted("title", &SaveAlbumArticleOutput::title, ""))
        .member(LenientFields::defaulted("created", &SaveAlbumArticleOutput::created, false));

// What the article's `data` object holds; `success` sits beside it.
const auto albumArticleDataFields =
    RecordCoding::FieldTable<GetAlbumArticleOutput>("GetAlbumArticleOutput")
        .member(LenientFields::integer("albumId", &GetAlbumArticleOutput::albumId))
        .member(LenientFields::defaulted("albumName", &GetAlbumArticleOutput::albumName, ""))
        .member(LenientFields::defaulted("hasArticle", &GetAlbumArticleOutput::hasArticle, false))
        .member(LenientFields::optional("status", &GetAlbumArticleOutput::status))
        .member(LenientFields::text("language", &GetAlbumArticleOutput::language))
        .member(LenientFields::optional("title", &GetAlbumArticleOutput::title))
        .member(LenientFields::optional("content", &GetAlbumArticleOutput::content))
        .member(LenientFields::defaulted("truncated", &GetAlbumArticleOutput::truncated, false));

} // namespace

SaveAlbumArticleOutput JSONCoder<SaveAlbumArticleOutput>::decode(const JSONValue& value) {
    return saveAlbumArticleOutputFields.read(decodeObject(value, "SaveAlbumArticleOutput"));
}

GetAlbumArticleOutput JSONCoder<GetAlbumArticleOutput>::decode(const JSONValue& value) {
    const auto& top = decodeObject(value, "GetAlbumArticleOutput");
    GetAlbumArticleOutput o;
    // Read by hand because the table below only sees the inner object. No usable flag counts as
    // false.
    o.success = decodeLenient<bool>(top, "success").value_or(false);
    auto data = top.find("data");
    // A missing key and a value that is not an object, such as null or a list, are refused alike.
    // The end test must come first, as the iterator may not be dereferenced otherwise.
    if (data == top.end() || !data->second.objectValue()) {
        throw AssistantDecodingError("data", "Expected the article's data as an object");
    }
    // The half-filled record goes in as the starting point, so the success flag set above is
    // carried into the result; the table has no member for that flag and so does not read one from
    // the inner object.
    return albumArticleDataFields.read(*data->second.objectValue(), std::move(o));
}

} // namespace korvane
