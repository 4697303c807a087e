#include "KorvaneCore/assistant/AiImageModel.h"
#include "KorvaneCore/assistant/AssistantCatalog.h"
#include "KorvaneCore/assistant/AssistantEffort.h"
#include "KorvaneCore/assistant/AssistantImageModelOption.h"
#include "KorvaneCore/assistant/AssistantModelOption.h"
#include "KorvaneCore/assistant/AssistantSkillOption.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

AssistantModelOption model(std::string id, bool isDefault = false, std::string provider = "openai",
                           std::vector<AssistantEffortOption> efforts = {}) {
    return {std::move(id), "Label", isDefault, std::move(efforts), std::move(provider)};
}

AssistantImageModelOption image(std::string id, bool isDefault = false) {
    return {std::move(id), "Label", "openai", isDefault};
}

} // namespace

TEST(AssistantCatalog, PicksTheDefaultModelMarkedFirstOrTheFirstOrTheFallback) {
    struct Case {
        std::vector<AssistantModelOption> models;
        std::string expected;
    } cases[] = {
        {{}, "gpt-5.5"},
        {{model("a"), model("b", true)}, "b"},
        {{model("a"), model("b")}, "a"},
        {{model("a"), model("b", true), model("c", true)}, "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssistantModelOption::defaultID(c.models), c.expected) << c.models.size();
    }
}

TEST(AssistantCatalog, DefaultEffortIsTheMarkedOneElseMediumEvenWhenNotOffered) {
    using E = AssistantEffort;
    struct Case {
        std::vector<AssistantEffortOption> efforts;
        E expected;
    } cases[] = {
        {{{E::low, false}, {E::high, false}}, E::medium}, // the first is not taken in its place
        {{}, E::medium},
        {{{E::low, false}, {E::high, true}}, E::high},
        {{{E::low, true}, {E::high, true}}, E::low},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model("m", false, "openai", c.efforts).defaultEffort(), c.expected);
    }
}

TEST(AssistantCatalog, EffortTravelsAsItsExactWireWord) {
    EXPECT_EQ(std::vector(allAssistantEfforts.begin(), allAssistantEfforts.end()),
              (std::vector{AssistantEffort::low, AssistantEffort::medium, AssistantEffort::high}));
    for (AssistantEffort effort : allAssistantEfforts) {
        EXPECT_EQ(JSONValue(JSONValue::encoding(effort)).decode<AssistantEffort>(), effort);
    }
    EXPECT_EQ(JSONValue::encoding(AssistantEffort::high), JSONValue("high"));
    EXPECT_EQ(JSONValue("medium").decode<AssistantEffort>(), AssistantEffort::medium);
    for (const JSONValue& bad :
         {JSONValue("Medium"), JSONValue("max"), JSONValue(""), JSONValue(1), JSONValue()}) {
        EXPECT_THROW(bad.decode<AssistantEffort>(), JSONValue::DecodingError) << bad.compactJSONString();
    }
}

TEST(AssistantCatalog, GroupsModelsByProviderInOrderOfFirstAppearance) {
    auto first = model("a", false, "openai");
    auto second = model("b", false, "google");
    auto third = model("c", false, "openai");
    auto other = model("d", false, "OpenAI"); // providers compare exactly
    auto groups = AssistantCatalog::groups({first, second, third, other});
    EXPECT_EQ(groups, (std::vector<AssistantModelGroup>{
                          {"openai", {first, third}}, {"google", {second}}, {"OpenAI", {other}}}));
    EXPECT_TRUE(AssistantCatalog::groups({}).empty());
}

TEST(AssistantCatalog, NamesOnlyTheLowerCaseProviderIdsItKnows) {
    struct Case {
        const char* id;
        const char* name;
    } cases[] = {
        {"openai", "OpenAI"},
        {"anthropic", "Anthropic"},
        {"google", "Google"},
        {"OpenAI", "OpenAI"},
        {"Google", "Google"},
        {"mistral", "mistral"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssistantCatalog::providerName(c.id), c.name) << c.id;
    }
    EXPECT_EQ(model("m", false, "anthropic").providerName(), "Anthropic");
    EXPECT_EQ((AssistantImageModelOption{"i", "I", "google", false}).providerName(), "Google");
}

TEST(AssistantCatalog, ResolvesThePickedImageModelOrFallsBackToTheDefault) {
    std::vector<AssistantImageModelOption> unmarked{image("gpt"), image("gemini")};
    std::vector<AssistantImageModelOption> marked{image("gpt"), image("gemini", true), image("other", true)};
    struct Case {
        std::optional<std::string> picked;
        std::vector<AssistantImageModelOption> options;
        std::optional<std::string> expected;
    } cases[] = {
        {"gemini", unmarked, "gemini"},   {"gpt", marked, "gpt"},
        {"retired", marked, "gemini"}, // no longer offered
        {"GEMINI", unmarked, "gpt"},   // ids match exactly
        {std::nullopt, marked, "gemini"}, {std::nullopt, unmarked, "gpt"},
        {std::nullopt, {}, std::nullopt}, {"gpt", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto resolved = AssistantImageModelOption::resolve(c.picked, c.options);
        EXPECT_EQ(resolved ? std::optional(resolved->id) : std::nullopt, c.expected)
            << c.picked.value_or("(none)");
    }
    EXPECT_EQ(AssistantImageModelOption::defaultOption(marked), marked[1]);
    EXPECT_EQ(AssistantImageModelOption::defaultOption({}), std::nullopt);
}

TEST(AssistantCatalog, NamesImageModelFamiliesByTheLowerCasedId) {
    struct Case {
        const char* id;
        bool gemini;
        bool gpt;
        const char* name;
    } cases[] = {
        {"GEMINI-NANO-BANANA-3", true, false, "Nano Banana 3"},
        {"gemini-nano-banana-3", true, false, "Nano Banana 3"},
        {"gemini-3-pro-image-preview", true, false, "Gemini"},
        {"Gemini-Flash", true, false, "Gemini"},
        {"gpt", false, true, "GPT Image"},
        {"GPT", false, true, "GPT Image"},
        {"gpt-image-1", false, true, "GPT Image"},
        {"gpt-4o", false, false, "gpt-4o"}, // neither "gpt" nor a gpt-image id
        {"Flux-Pro", false, false, "Flux-Pro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(AiImageModel::isGemini(c.id), c.gemini);
        EXPECT_EQ(AiImageModel::isGPT(c.id), c.gpt);
        EXPECT_EQ(AiImageModel::displayName(c.id), c.name);
    }
    EXPECT_EQ(AiImageModel::displayName(AiImageModel::geminiProPreview), "Gemini");
    EXPECT_EQ(AiImageModel::displayName(AiImageModel::gpt), "GPT Image");
}

TEST(AssistantCatalog, SkillCommandIsTheSlugAsItIs) {
    EXPECT_EQ((AssistantSkillOption{1, "summarize", "Summarize", ""}).command(), "/summarize");
    EXPECT_EQ((AssistantSkillOption{2, " Trip plan", "", ""}).command(), "/ Trip plan");
}

TEST(AssistantCatalog, EqualRecordsHashAlikeAndEveryFieldCounts) {
    auto base = model("m", true, "openai", {{AssistantEffort::low, true}});
    auto copy = base;
    EXPECT_EQ(std::hash<AssistantModelOption>{}(base), std::hash<AssistantModelOption>{}(copy));
    copy.efforts[0].isDefault = false;
    EXPECT_NE(base, copy);
    EXPECT_NE(std::hash<AssistantModelOption>{}(base), std::hash<AssistantModelOption>{}(copy));
    AssistantSkillOption skill{1, "s", "n", "d"};
    auto renamed = skill;
    renamed.description = "other";
    EXPECT_NE(skill, renamed);
    EXPECT_NE(image("a"), image("a", true));
}
