#include "KorvaneCCAPI/models/CCAPIPictureStyleDetail.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {
namespace {

using Integer = std::int64_t;
using Texts = std::vector<std::string>;

// A key written in one of two forms: the first when present, else the second.
template <class First, class Second>
void putEitherForm(CCAPIObjectWriter& writer, std::string_view key, const std::optional<First>& first,
                   const std::optional<Second>& second) {
    if (first) {
        writer.put(key, *first);
    } else {
        writer.putIfPresent(key, second);
    }
}

constexpr std::string_view numberKeys[] = {"sharpness_strength", "sharpness_fineness", "sharpness_threshold",
                                           "contrast",           "saturation",         "colortone"};

// The parameters and their ranges share their keys: six numbers (a value or a range), the base
// style, and the filter and toning effects as a word (or a list of words) or, from older
// cameras, a number under the same key. Every member is read leniently.
template <class R, class Number, class Word> struct StyleMembers {
    using NumberMember = std::optional<Number> R::*;
    using WordMember = std::optional<Word> R::*;

    std::string_view type;
    NumberMember numbers[std::size(numberKeys)];
    WordMember base;
    WordMember filter;
    WordMember toning;
    NumberMember legacyFilter;
    NumberMember legacyToning;

    R decode(const JSONValue& json) const {
        CCAPIAnyKeyView view(json, type);
        R record;
        for (std::size_t i = 0; i < std::size(numberKeys); ++i) {
            record.*numbers[i] = view.lenient<Number>(numberKeys[i]);
        }
        record.*base = view.lenient<Word>("basepicturestyle");
        record.*filter = view.lenient<Word>("filtereffect");
        record.*toning = view.lenient<Word>("toningeffect");
        if (!(record.*filter)) {
            record.*legacyFilter = view.lenient<Number>("filtereffect");
        }
        if (!(record.*toning)) {
            record.*legacyToning = view.lenient<Number>("toningeffect");
        }
        return record;
    }

    OrderedJSON encode(const R& record) const {
        CCAPIObjectWriter writer;
        for (std::size_t i = 0; i < std::size(numberKeys); ++i) {
            writer.putIfPresent(numberKeys[i], record.*numbers[i]);
        }
        writer.putIfPresent("basepicturestyle", record.*base);
        putEitherForm(writer, "filtereffect", record.*filter, record.*legacyFilter);
        putEitherForm(writer, "toningeffect", record.*toning, record.*legacyToning);
        return writer.take();
    }
};

using Parameters = CCAPIPictureStyleParameters;
constexpr StyleMembers<Parameters, Integer, std::string> parameterMembers{
    "CCAPIPictureStyleParameters",
    {&Parameters::sharpnessStrength, &Parameters::sharpnessFineness, &Parameters::sharpnessThreshold,
     &Parameters::contrast, &Parameters::saturation, &Parameters::colorTone},
    &Parameters::basePictureStyle,
    &Parameters::filter,
    &Parameters::toning,
    &Parameters::legacyFilterEffect,
    &Parameters::legacyToningEffect};

using Ranges = CCAPIPictureStyleParameterRanges;
constexpr StyleMembers<Ranges, CCAPIIntRange, Texts> rangeMembers{
    "CCAPIPictureStyleParameterRanges",
    {&Ranges::sharpnessStrength, &Ranges::sharpnessFineness, &Ranges::sharpnessThreshold, &Ranges::contrast,
     &Ranges::saturation, &Ranges::colorTone},
    &Ranges::basePictureStyleOptions,
    &Ranges::filterOptions,
    &Ranges::toningOptions,
    &Ranges::legacyFilterEffect,
    &Ranges::legacyToningEffect};

constexpr auto pictureStyleDetailFields = CCAPIFieldTable<CCAPIPictureStyleDetail>("CCAPIPictureStyleDetail")
                                              .required("value", &CCAPIPictureStyleDetail::value)
                                              .optional("ability", &CCAPIPictureStyleDetail::ability);

constexpr auto pictureStyleDefaultsFields =
    CCAPIFieldTable<CCAPIPictureStyleDefaults>("CCAPIPictureStyleDefaults")
        .optional("value", &CCAPIPictureStyleDefaults::value);

} // namespace

CCAPIPictureStyleParameters CCAPIPictureStyleParameters::decodeJSON(const JSONValue& json) {
    return parameterMembers.decode(json);
}

OrderedJSON CCAPIPictureStyleParameters::encodeJSON() const {
    return parameterMembers.encode(*this);
}

CCAPIPictureStyleParameterRanges CCAPIPictureStyleParameterRanges::decodeJSON(const JSONValue& json) {
    return rangeMembers.decode(json);
}

OrderedJSON CCAPIPictureStyleParameterRanges::encodeJSON() const {
    return rangeMembers.encode(*this);
}

CCAPIPictureStyleDetail CCAPIPictureStyleDetail::decodeJSON(const JSONValue& json) {
    return pictureStyleDetailFields.decode(json);
}

OrderedJSON CCAPIPictureStyleDetail::encodeJSON() const {
    return pictureStyleDetailFields.encode(*this);
}

CCAPIPictureStyleDefaults CCAPIPictureStyleDefaults::decodeJSON(const JSONValue& json) {
    return pictureStyleDefaultsFields.decode(json);
}

} // namespace korvane
