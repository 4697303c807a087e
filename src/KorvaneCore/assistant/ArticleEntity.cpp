/*
 * Maps an article payload to and from JSON through one field table used in both directions. The
 * payload also carries the id and name of the article's album, which fall back to 0 and empty
 * text.
 */
#include "KorvaneCore/assistant/ArticleEntity.h"

#include "KorvaneCore/assistant/EntityFallbackTitle.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// The title's fallback needs article.id, so the id row has to stay ahead of the title row. A
// missing "albumId" reads as 0, whereas a missing "updatedAt" leaves its optional empty.
const auto articleEntityFields =
    RecordCoding::FieldTable<ArticleEntity>("ArticleEntity")
        .member(LenientFields::integer("id", &ArticleEntity::id))
        .member(LenientFields::named(
            "title", &ArticleEntity::title,
            [](const ArticleEntity& article) { return entityFallbackTitle(article.id); }, true))
        .member(LenientFields::defaulted("status", &ArticleEntity::status, "draft"))
        .member(LenientFields::defaulted("albumId", &ArticleEntity::albumId, 0))
        .member(LenientFields::defaulted("albumName", &ArticleEntity::albumName, ""))
        .member(LenientFields::optional("cover", &ArticleEntity::cover))
        .member(LenientFields::defaulted("languages", &ArticleEntity::languages, std::vector<std::string>{}))
        .member(LenientFields::optional("updatedAt", &ArticleEntity::updatedAt));

} // namespace

JSONValue JSONCoder<ArticleEntity>::encode(const ArticleEntity& value) {
    return articleEntityFields.encode(value);
}

ArticleEntity JSONCoder<ArticleEntity>::decode(const JSONValue& value) {
    return articleEntityFields.read(decodeObject(value, "ArticleEntity"));
}

} // namespace korvane
