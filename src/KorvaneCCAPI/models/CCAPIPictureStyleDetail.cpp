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

} // namespace

CCAPIPictureStyleParameters CCAPIPictureStyleParameters::decodeJSON(const JSONValue& json) {
    CCAPIAnyKeyView view(json, "CCAPIPictureStyleParameters");
    CCAPIPictureStyleParameters p;
    p.sharpnessStrength = view.lenient<Integer>("sharpness_strength");
    p.sharpnessFineness = view.lenient<Integer>("sharpness_fineness");
    p.sharpnessThreshold = view.lenient<Integer>("sharpness_threshold");
    p.contrast = view.lenient<Integer>("contrast");
    p.saturation = view.lenient<Integer>("saturation");
    p.colorTone = view.lenient<Integer>("colortone");
    p.basePictureStyle = view.lenient<std::string>("basepicturestyle");
    p.filter = view.lenient<std::string>("filtereffect");
    p.toning = view.lenient<std::string>("toningeffect");
    if (!p.filter) {
        p.legacyFilterEffect = view.lenient<Integer>("filtereffect");
    }
    if (!p.toning) {
        p.legacyToningEffect = view.lenient<Integer>("toningeffect");
    }
    return p;
}

OrderedJSON CCAPIPictureStyleParameters::encodeJSON() const {
    CCAPIObjectWriter writer;
    writer.putIfPresent("sharpness_strength", sharpnessStrength)
        .putIfPresent("sharpness_fineness", sharpnessFineness)
        .putIfPresent("sharpness_threshold", sharpnessThreshold)
        .putIfPresent("contrast", contrast)
        .putIfPresent("saturation", saturation)
        .putIfPresent("colortone", colorTone)
        .putIfPresent("basepicturestyle", basePictureStyle);
    putEitherForm(writer, "filtereffect", filter, legacyFilterEffect);
    putEitherForm(writer, "toningeffect", toning, legacyToningEffect);
    return writer.take();
}

CCAPIPictureStyleParameterRanges CCAPIPictureStyleParameterRanges::decodeJSON(const JSONValue& json) {
    CCAPIAnyKeyView view(json, "CCAPIPictureStyleParameterRanges");
    CCAPIPictureStyleParameterRanges r;
    r.sharpnessStrength = view.lenient<CCAPIIntRange>("sharpness_strength");
    r.sharpnessFineness = view.lenient<CCAPIIntRange>("sharpness_fineness");
    r.sharpnessThreshold = view.lenient<CCAPIIntRange>("sharpness_threshold");
    r.contrast = view.lenient<CCAPIIntRange>("contrast");
    r.saturation = view.lenient<CCAPIIntRange>("saturation");
    r.colorTone = view.lenient<CCAPIIntRange>("colortone");
    r.basePictureStyleOptions = view.lenient<Texts>("basepicturestyle");
    r.filterOptions = view.lenient<Texts>("filtereffect");
    r.toningOptions = view.lenient<Texts>("toningeffect");
    if (!r.filterOptions) {
        r.legacyFilterEffect = view.lenient<CCAPIIntRange>("filtereffect");
    }
    if (!r.toningOptions) {
        r.legacyToningEffect = view.lenient<CCAPIIntRange>("toningeffect");
    }
    return r;
}

OrderedJSON CCAPIPictureStyleParameterRanges::encodeJSON() const {
    CCAPIObjectWriter writer;
    writer.putIfPresent("sharpness_strength", sharpnessStrength)
        .putIfPresent("sharpness_fineness", sharpnessFineness)
        .putIfPresent("sharpness_threshold", sharpnessThreshold)
        .putIfPresent("contrast", contrast)
        .putIfPresent("saturation", saturation)
        .putIfPresent("colortone", colorTone)
        .putIfPresent("basepicturestyle", basePictureStyleOptions);
    putEitherForm(writer, "filtereffect", filterOptions, legacyFilterEffect);
    putEitherForm(writer, "toningeffect", toningOptions, legacyToningEffect);
    return writer.take();
}

namespace {

constexpr auto pictureStyleDetailFields = CCAPIFieldTable<CCAPIPictureStyleDetail>("CCAPIPictureStyleDetail")
                                              .required("value", &CCAPIPictureStyleDetail::value)
                                              .optional("ability", &CCAPIPictureStyleDetail::ability);

constexpr auto pictureStyleDefaultsFields =
    CCAPIFieldTable<CCAPIPictureStyleDefaults>("CCAPIPictureStyleDefaults")
        .optional("value", &CCAPIPictureStyleDefaults::value);

} // namespace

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
