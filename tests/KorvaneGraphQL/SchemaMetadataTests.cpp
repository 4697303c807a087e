/*
 * Checks the schema's type records: look-up by typename, the sorted list of built-in types, the
 * JourneyMedia union, equality of object types and the absence of cache identities. Look-ups
 * return an optional that is tested before use and then compared with the accessors in Objects.
 * The tests pass no state to each other and can run in any order.
 */
#include "KorvaneGraphQL/SchemaMetadata.h"
#include "KorvaneGraphQL/schema/Objects.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace korvane;
using namespace korvane::KorvaneAPI;

namespace {

TEST(SchemaMetadata, LooksUpExactTypenamesOnly) {
    auto image = SchemaMetadata::objectType("Image");
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, Objects::Image());
    EXPECT_EQ(image->typename_(), "Image");
    EXPECT_TRUE(image->implementedInterfaces().empty());
    EXPECT_FALSE(image->keyFields());

    // Near misses in case, a trailing space and the empty name show that look-up neither trims nor
    // folds case.
    for (const char* miss : {"image", "", "Subscription", "Image ", "IMAGE"}) {
        EXPECT_FALSE(SchemaMetadata::objectType(miss)) << miss;
    }
    EXPECT_EQ(SchemaMetadata::objectTypeCount(), 180u);
}

TEST(SchemaMetadata, EveryBuiltInTypenameAnswersItsOwnRecordInCodePointOrder) {
    auto list = SchemaMetadata::builtInObjectTypes();
    ASSERT_EQ(list.size(), 180u);
    EXPECT_EQ(list.front().typename_, "AICreditsUsage");
    EXPECT_EQ(list.back().typename_, "Wrapped");
    // Strictly ascending neighbours also rule out duplicate names. The i > 0 guard keeps the
    // unsigned i - 1 from wrapping.
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto found = SchemaMetadata::objectType(list[i].typename_);
        ASSERT_TRUE(found) << list[i].typename_;
        EXPECT_EQ(*found, list[i].record());
        EXPECT_EQ(found->typename_(), list[i].typename_);
        if (i > 0) {
            EXPECT_LT(list[i - 1].typename_, list[i].typename_);
        }
    }
    // Capitals and digits sort before lower case.
    EXPECT_LT(std::string_view("S3Settings"), std::string_view("SFTPCredential"));
    EXPECT_TRUE(SchemaMetadata::objectType("SFTPCredentialWithPassword"));
    EXPECT_TRUE(SchemaMetadata::objectType("Query"));
    EXPECT_TRUE(SchemaMetadata::objectType("Mutation"));
}

TEST(SchemaMetadata, JourneyMediaIsImageThenVideo) {
    const auto& media = Unions::JourneyMedia();
    EXPECT_EQ(media.name, "JourneyMedia");
    ASSERT_EQ(media.possibleTypes.size(), 2u);
    EXPECT_EQ(media.possibleTypes[0], Objects::Image());
    EXPECT_EQ(media.possibleTypes[1], Objects::Video());
    EXPECT_TRUE(media.contains(*SchemaMetadata::objectType("Video")));
    EXPECT_FALSE(media.contains(*SchemaMetadata::objectType("Journey")));
}

TEST(SchemaMetadata, EmptyKeyFieldsAreAbsentAndNoObjectHasACacheIdentity) {
    ObjectType withEmpty({}, "Thing", std::vector<std::string>{});
    ObjectType withAbsent({}, "Thing");
    EXPECT_EQ(withEmpty, withAbsent);
    // Values that compare equal must also hash equal.
    EXPECT_EQ(withEmpty.hashValue(), withAbsent.hashValue());
    EXPECT_NE(ObjectType({}, "Thing", std::vector<std::string>{"id"}), withAbsent);

    EXPECT_EQ(&SchemaMetadata::configuration(), &SchemaMetadata::configuration());
    // Even an object that carries an id gets no cache identity.
    EXPECT_FALSE(SchemaConfiguration::cacheIdentity(Objects::Image(), JSONValue::object({{"id", 1}})));
    EXPECT_FALSE(SchemaConfiguration::cacheIdentity(ObjectType({}, "Unknown"), JSONValue()));
}

TEST(SchemaMetadata, ConcurrentFirstLookupsAgree) {
    std::vector<std::thread> threads;
    // Sized before any thread starts, so each thread writes its own slot without a lock and
    // nothing reallocates.
    std::vector<std::optional<ObjectType>> found(8);
    for (std::size_t i = 0; i < found.size(); ++i) {
        threads.emplace_back([&, i] { found[i] = SchemaMetadata::objectType("Journey"); });
    }
    // Joining comes before the slots are read; destroying a joinable thread would also end the
    // program.
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& f : found) {
        ASSERT_TRUE(f);
        EXPECT_EQ(*f, Objects::Journey());
    }
}

} // namespace
