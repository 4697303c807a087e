/*
 * Turns the camera's reads into the sections of the shooting settings page.
 * cameraShootingPageState folds the reads into one state, cameraShootingSectionPlan picks from it
 * what a given section can show, and makeCameraShootingSection builds widgets from that plan.
 * Everything up to the plan is plain data, so what is shown can be changed apart from how it is
 * drawn. Controls pass changes to the callbacks in CameraShootingSectionActions, and their
 * subscriptions are tied to the Lifetime set there, so it has to be in place before a section is
 * built.
 */
#include "KorvaneApp/CameraScreen/CameraShootingSettings.h"

#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>
#include <utility>

namespace korvane {

namespace {

// The two overloads let the reported template below test either kind of map by one name. They have
// to stay above it, where its unqualified call looks them up.
bool has(const std::map<std::string, CameraSettingSnapshot>& settings, const std::string& key) {
    return settings.find(key) != settings.end();
}

bool has(const std::map<std::string, CameraRangeSetting>& ranges, const std::string& key) {
    return ranges.find(key) != ranges.end();
}

// The keys of `wanted` that `found` holds, in `wanted`'s order.
template <class Map>
std::vector<std::string> reported(const std::vector<std::string>& wanted, const Map& found) {
    // Walks the wanted list, not the map, because a std::map would give its keys in alphabetical
    // order. With wanted av, tv, iso and a map holding iso and tv, the result is tv, iso.
    std::vector<std::string> out;
    for (const std::string& key : wanted) {
        if (has(found, key)) {
            out.push_back(key);
        }
    }
    return out;
}

std::string incrementLabel(CameraIncrementKind kind) {
    switch (kind) {
    case CameraIncrementKind::av:
        return "Av";
    case CameraIncrementKind::tv:
        return "Tv";
    case CameraIncrementKind::exposure:
        return "Exp.";
    case CameraIncrementKind::flashexposure:
        return "Flash";
    case CameraIncrementKind::iso:
        return "ISO";
    }
    // Reached only for a value outside the enumerators above. Having no default case lets a
    // compiler that warns about unhandled enumerators point here when a kind is added.
    return {};
}

std::string qualityTitle(CameraQualityFormat format) {
    switch (format) {
    case CameraQualityFormat::raw:
        return "RAW";
    case CameraQualityFormat::jpeg:
        return "JPEG";
    case CameraQualityFormat::heif:
        return "HEIF";
    }
    return {};
}

// Returns a widget without a parent, so whoever places it takes it over. Callers fetch the layout
// back with a static_cast to QVBoxLayout, so another layout type here would break those casts. The
// spacing is cut to a whole number.
QWidget* verticalStack(double spacing) {
    auto* stack = new QWidget();
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(spacing));
    return stack;
}

// Shared set-up for the range, white-balance shift, sound level and colour temperature steppers,
// which differ only in step, text format and what a change does.
CameraStepper* makeStepper(const std::string& title, const CameraRangeSetting& range, bool busy,
                           std::int64_t defaultStep, std::function<std::string(std::int64_t)> format,
                           Lifetime& lifetime, std::function<void(std::int64_t)> onChange) {
    auto* stepper = new CameraStepper(title);
    // The title and the value each keep to one line: the row has room for both, and a wrapped
    // "5200 K" or axis name reads as two values.
    stepper->label()->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    stepper->valueLabel()->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    stepper->defaultStep = defaultStep;
    // An empty format is left out on purpose: the callers that pass {} keep the stepper's own way
    // of writing its value.
    if (format) {
        stepper->setFormat(std::move(format));
    }
    stepper->setBusy(busy);
    stepper->setContentsMargins(0, 6, 0, 6);
    stepper->onChange.subscribe(lifetime, std::move(onChange));
    stepper->setSetting(range);
    return stepper;
}

// The key must be in state.settings, since at() throws std::out_of_range otherwise. Both callers
// see to that, one by taking keys from the plan and one by testing with has first.
CameraSettingPill* makePill(const std::string& key, const std::string& title,
                            const CameraShootingPageState& state,
                            const CameraShootingSectionActions& actions) {
    auto* pill = new CameraSettingPill(title);
    pill->update(state.settings.at(key));
    // The callback copies the write function and the key, because the actions and the key are
    // references here and need not exist any more when the user picks a value.
    pill->onChange.subscribe(*actions.lifetime,
                             [write = actions.writeSetting, key](const std::string& value) {
                                 // Any action may be left unset. Calling an empty std::function
                                 // throws std::bad_function_call, hence this test in each
                                 // control's callback.
                                 if (write) {
                                     write(key, CameraSettingWrite::string(value));
                                 }
                             });
    return pill;
}

// Builds the pill for one format, but a change sends the qualities of all formats together, so the
// pill also needs the complete current quality and not just its own snapshot.
CameraSettingPill* makeQualityPill(const CameraQualityPill& quality, const CameraStillImageQuality& current,
                                   bool busy, const CameraShootingSectionActions& actions) {
    auto* pill = new CameraSettingPill(quality.title);
    pill->update(quality.snapshot, CameraPresentation::qualityText);
    if (quality.toolTip) {
        pill->setToolTip(QString::fromStdString(*quality.toolTip));
        pill->readOnly()->setToolTip(QString::fromStdString(*quality.toolTip));
    }
    pill->popUp()->setEnabled(!busy);
    pill->onChange.subscribe(*actions.lifetime, [write = actions.writeQuality, format = quality.format,
                                                 value = current.value](const std::string& chosen) {
        if (!write) {
            return;
        }
        // Starts from the values known when the pill was built and replaces this format alone.
        // With raw "" and jpeg "a", choosing "b" for jpeg gives raw "" and jpeg "b", and after the
        // erase below only jpeg "b" is written. The copy is needed because the captured map is
        // const inside the callback.
        std::map<CameraQualityFormat, std::string> next = value;
        next[format] = chosen;
        // A format the camera reports with an empty text is not recorded at all: it stays out of
        // the write, which names a quality for every format it carries.
        std::erase_if(next, [](const auto& entry) { return entry.second.empty(); });
        write(std::move(next));
    });
    return pill;
}

QWidget* makeOverrideBlock(bool on, bool busy, const CameraShootingSectionActions& actions) {
    QWidget* block = verticalStack(4);
    auto* layout = static_cast<QVBoxLayout*>(block->layout());
    auto* row = new CameraSwitchRow("Control the mode from the app", on);
    row->toggle()->setEnabled(!busy);
    // The switch starts from the reported state, and flipping it only passes the wanted state on.
    // What it shows after that comes from the next build of the section.
    row->onChange.subscribe(*actions.lifetime, [write = actions.writeOverride](bool next) {
        if (write) {
            write(next);
        }
    });
    // The alignment keeps the row at its own width. Without it the layout would stretch the row
    // across the whole block.
    layout->addWidget(row, 0, Qt::AlignLeft);
    layout->addWidget(makeCameraFootnote(
        "The camera\u2019s mode dial and buttons are locked while this is on. Disconnecting turns it off."));
    return block;
}

// Gives the rows for both axes. The camera write takes the two axes as a pair, so each stepper
// sends its new value along with the other axis as it stood when the rows were built. With ba 3
// and mg -2, moving the first stepper to 4 writes (4, -2).
std::vector<QWidget*> shiftRows(const CameraWhiteBalanceShift& shift, bool busy,
                                const CameraShootingSectionActions& actions) {
    // One missing axis is enough to replace both steppers with a dash, because neither could then
    // fill in the other half of the pair. The dereferences below rely on this return.
    if (!shift.ba.value || !shift.mg.value) {
        return {makeCameraRow(
            "WB shift", {makeCameraValueLabel("\u2014", "WB shift is set by the camera in this mode")})};
    }
    const std::int64_t ba = *shift.ba.value;
    const std::int64_t mg = *shift.mg.value;
    const auto write = actions.writeShift;
    std::vector<QWidget*> rows{
        makeStepper(
            "Blue \u2194 Amber", shift.ba, busy, 1,
            [](std::int64_t value) { return cameraShiftText(value, 'B', 'A'); }, *actions.lifetime,
            [write, mg](std::int64_t value) {
                if (write) {
                    write(value, mg);
                }
            }),
        makeStepper(
            "Magenta \u2194 Green", shift.mg, busy, 1,
            [](std::int64_t value) { return cameraShiftText(value, 'M', 'G'); }, *actions.lifetime,
            [write, ba](std::int64_t value) {
                if (write) {
                    write(ba, value);
                }
            }),
    };
    // The reset row is there only when it would change something: a shift of (0, -2) gets it, (0,
    // 0) does not.
    if (ba != 0 || mg != 0) {
        auto* reset = new CameraButton("Reset WB shift", std::nullopt, PillButton::Tone::secondary);
        reset->onPress.subscribe(*actions.lifetime, [write] {
            if (write) {
                write(0, 0);
            }
        });
        reset->setControlSize(ControlSize::small);
        reset->setEnabled(!busy);
        rows.push_back(makeCameraRow("", {reset}));
    }
    return rows;
}

// Builds one microphone input: its title, then the pills, then the level, the last two only where
// reported. The plan lists an input as soon as one of its parts is reported, so a block may have
// pills without a level or a level without pills.
QWidget* makeSoundInputBlock(const CameraSoundInput& input, const CameraShootingPageState& state,
                             const CameraShootingSectionActions& actions) {
    QWidget* block = verticalStack(8);
    auto* layout = static_cast<QVBoxLayout*>(block->layout());
    Label* title = makeCameraTextLabel(
        input.title, Brand::font(preferredPointSize(TextStyle::subheadline), FontWeight::medium()),
        SystemColor::label());
    title->setObjectName(QStringLiteral("soundInputTitle"));
    layout->addWidget(title);

    std::vector<QWidget*> pills;
    for (const auto& [setting, settingTitle] : cameraSoundInputSettings()) {
        // Built by the same helper the plan uses, so both look for the same key, for example
        // "soundrecording/windfilter/extmic".
        const std::string key = cameraSoundSettingKey(setting, input);
        if (has(state.settings, key)) {
            pills.push_back(makePill(key, settingTitle, state, actions));
        }
    }
    // Without this test an input with only a level would get an empty flow view, and with it an
    // extra gap from the layout's spacing.
    if (!pills.empty()) {
        auto* flow = new CameraFlowView();
        flow->setItems(pills);
        layout->addWidget(flow);
    }
    const std::string levelKey = cameraSoundLevelKey(input);
    if (auto level = state.ranges.find(levelKey); level != state.ranges.end()) {
        CameraStepper* stepper =
            makeStepper("Level", level->second, state.settingBusy, 1, {}, *actions.lifetime,
                        [write = actions.writeSetting, levelKey](std::int64_t value) {
                            if (write) {
                                write(levelKey, CameraSettingWrite::number(value));
                            }
                        });
        layout->addWidget(new CameraCardView({stepper}, QMarginsF(14, 4, 14, 4)));
    }
    return block;
}

} // namespace

// The titles are more than captions: cameraShootingSectionPlan compares them with "Image",
// "Colour", "Exposure" and "Sound" to add the parts special to those sections. Renaming one here
// alone would drop those parts without an error. The plain "colortemperature" is not listed
// because it is read by itself and reaches the plan separately. The table is built once, on the
// first call, and the reference stays valid afterwards.
const std::vector<CameraShootingSection>& cameraShootingSections() {
    static const std::vector<CameraShootingSection> sections{
        {"Exposure",
         {"shootingmode", "shootingmodedial", "av", "tv", "iso", "exposure", "aeb", "metering", "shuttermode",
          "hdr"},
         {}},
        {"Focus",
         {"afoperation", "afmethod", "trackingsetting", "focusbracketing",
          "focusbracketing/exposuresmoothing", "focusbracketing/depthcomposite",
          "focusbracketing/cropdepthcomp"},
         {"focusbracketing/numberofshots", "focusbracketing/focusincrement",
          "focusbracketing/flashinterval"}},
        {"Colour",
         {"wb", "wbbracket", "colorspace", "picturestyle"},
         {"colortemperature2", "colortemperature3", "colortemperature4"}},
        {"Image", {"stillimageaspectratio"}, {}},
        {"Drive", {"drive", "antiflickershoot", "hfantiflickershoot"}, {}},
        {"Movie",
         {"shootingmodedial/movie", "moviequality", "moviequality/framerate", "movieformat", "moviecropping"},
         {}},
        {"Sound", {"soundrecording"}, {}},
    };
    return sections;
}

// A key added to the section table needs an entry here too, or its control is captioned with the
// raw key.
std::string cameraShootingSettingTitle(const std::string& key) {
    static const std::map<std::string, std::string> titles{
        {"shootingmode", "Mode"},
        {"shootingmodedial", "Mode dial"},
        {"av", "Aperture"},
        {"tv", "Shutter"},
        {"iso", "ISO"},
        {"exposure", "Exp. Comp"},
        {"aeb", "AEB"},
        {"metering", "Metering"},
        {"shuttermode", "Shutter mode"},
        {"hdr", "HDR"},
        {"afoperation", "AF operation"},
        {"afmethod", "AF area"},
        {"trackingsetting", "Tracking"},
        {"focusbracketing", "Focus bracketing"},
        {"focusbracketing/exposuresmoothing", "Exposure smoothing"},
        {"focusbracketing/depthcomposite", "Depth composite"},
        {"focusbracketing/cropdepthcomp", "Crop composite"},
        {"focusbracketing/numberofshots", "Bracketing shots"},
        {"focusbracketing/focusincrement", "Focus increment"},
        {"focusbracketing/flashinterval", "Flash interval"},
        {"wb", "White balance"},
        {"wbbracket", "WB bracket"},
        {"colorspace", "Colour space"},
        {"picturestyle", "Picture style"},
        {"colortemperature2", "Colour temperature 2"},
        {"colortemperature3", "Colour temperature 3"},
        {"colortemperature4", "Colour temperature 4"},
        {"stillimageaspectratio", "Aspect ratio"},
        {"drive", "Drive"},
        {"antiflickershoot", "Anti-flicker"},
        {"hfantiflickershoot", "HF anti-flicker"},
        {"shootingmodedial/movie", "Movie mode"},
        {"moviequality", "Movie quality"},
        {"moviequality/framerate", "Frame rate"},
        {"movieformat", "Movie format"},
        {"moviecropping", "Movie crop"},
        {"soundrecording", "Sound recording"},
    };
    const auto found = titles.find(key);
    return found == titles.end() ? key : found->second;
}

// The key is the last part of the setting's path and the title heads the input's block. The plan
// and so the page follow this order.
const std::vector<CameraSoundInput>& cameraSoundInputs() {
    static const std::vector<CameraSoundInput> inputs{
        {"intmic", "Built-in mic"}, {"extmic", "External mic"}, {"acc", "Hot shoe"}};
    return inputs;
}

// The first of each pair is the middle part of the setting's path, the second the pill's caption.
// Both the plan and the sound block loop over this list, so a new entry takes effect in both.
const std::vector<std::pair<std::string, std::string>>& cameraSoundInputSettings() {
    static const std::vector<std::pair<std::string, std::string>> settings{
        {"mode", "Mode"}, {"windfilter", "Wind filter"}, {"attenuator", "Attenuator"}};
    return settings;
}

std::string cameraSoundSettingKey(const std::string& setting, const CameraSoundInput& input) {
    return "soundrecording/" + setting + "/" + input.key;
}

std::string cameraSoundLevelKey(const CameraSoundInput& input) {
    return "soundrecording/level/" + input.key;
}

// Sorts changed keys by which read supplies them. "wbshift" with "movieformat" sets both flags,
// while "av" alone sets neither, since the page takes such values from the event's own settings.
// One matching key is enough, and an empty list asks for nothing.
CameraShootingReloads cameraShootingReloads(const std::vector<std::string>& changedKeys) {
    static constexpr std::string_view extrasPrefixes[] = {"focusbracketing", "soundrecording",
                                                          "shootingmodedial", "movieformat", "moviequality"};
    const auto namesExtras = [](std::string_view key) {
        for (std::string_view prefix : extrasPrefixes) {
            // A prefix covers a whole family, so "soundrecording" also matches
            // "soundrecording/level/extmic" and "moviequality" matches "moviequality/framerate".
            if (key.starts_with(prefix)) {
                return true;
            }
        }
        // Only the numbered colour temperatures are extras; the plain one is read on its own.
        constexpr std::string_view temperature = "colortemperature";
        // The size test has to come before the subscript: for the plain "colortemperature" there
        // is no character after the prefix to look at. "colortemperature3" passes and
        // "colortemperature5" does not.
        return key.starts_with(temperature) && key.size() > temperature.size() &&
               std::string_view("234").find(key[temperature.size()]) != std::string_view::npos;
    };
    CameraShootingReloads reloads;
    for (const std::string& key : changedKeys) {
        // Each flag is combined with its earlier value, so a later key that does not match cannot
        // clear what an earlier one set.
        reloads.settings = reloads.settings || key == "stillimagequality" || key == "wbshift";
        reloads.extras = reloads.extras || namesExtras(key);
    }
    return reloads;
}

std::map<std::string, CameraSettingSnapshot>
cameraMergedShootingSettings(const CameraShootingSettingsData& data,
                             const std::optional<CameraShootingExtrasData>& extras) {
    std::map<std::string, CameraSettingSnapshot> merged =
        extras ? extras->settings : std::map<std::string, CameraSettingSnapshot>{};
    // Plain insert would keep the extras' value for a key held by both, so assignment is what puts
    // the full read on top. Values from camera events are stored in data.settings, so they win
    // over older extras in the same way.
    for (const auto& [key, snapshot] : data.settings) {
        merged.insert_or_assign(key, snapshot);
    }
    return merged;
}

// For -3 with 'B' and 'A' the cast gives 2^64 - 3, and taking that from 0 wraps round to 3, so the
// text is "B3"; 2 gives "A2". Negating the signed value instead would overflow for the smallest
// std::int64_t.
std::string cameraShiftText(std::int64_t value, char below, char above) {
    if (value == 0) {
        return "0";
    }
    // The distance from 0 as unsigned, so that the most negative value has one too.
    const std::uint64_t distance =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return std::string(1, value < 0 ? below : above) + std::to_string(distance);
}

std::optional<std::string>
cameraIncrementsFootnote(const std::map<CameraIncrementKind, std::string>& increments) {
    std::string joined;
    // Goes through the table of kinds, so the order of the text is the table's and kinds the
    // camera left out are skipped.
    for (const auto& entry : RawValues<CameraIncrementKind>::cases) {
        const auto found = increments.find(entry.first);
        if (found == increments.end()) {
            continue;
        }
        // Tests the text so far and not the position in the table, because the first kinds may
        // have been skipped and the text must not begin with a separator.
        if (!joined.empty()) {
            joined += " \u00B7 ";
        }
        joined += incrementLabel(entry.first) + " " + found->second;
    }
    // Empty only when no kind was found: even a kind with an empty text adds its label.
    if (joined.empty()) {
        return std::nullopt;
    }
    return "Steps: " + joined;
}

// Makes a pill for each format that has an entry in quality.value, even an empty one. Choices for
// a format without such an entry are ignored.
std::vector<CameraQualityPill> cameraQualityPills(const CameraStillImageQuality& quality) {
    std::vector<CameraQualityPill> pills;
    for (const auto& entry : RawValues<CameraQualityFormat>::cases) {
        const auto value = quality.value.find(entry.first);
        if (value == quality.value.end()) {
            continue;
        }
        CameraQualityPill pill{entry.first, qualityTitle(entry.first), {}, std::nullopt};
        pill.snapshot.value =
            value->second.empty() ? CameraValue::null() : CameraValue::string(value->second);
        // A format missing from the ability map and one with an empty list end up alike: no
        // choices, and so the tooltip below, such as "RAW quality is set by the camera in this
        // mode".
        if (const auto choices = quality.ability.find(entry.first); choices != quality.ability.end()) {
            for (const std::string& choice : choices->second) {
                pill.snapshot.ability.push_back(CameraValue::string(choice));
            }
        }
        if (pill.snapshot.ability.empty()) {
            pill.toolTip = pill.title + " quality is set by the camera in this mode";
        }
        pills.push_back(std::move(pill));
    }
    return pills;
}

// Copies the reads into one state that every section of a render shares. The busy flags stay false
// here, and the caller sets them afterwards.
CameraShootingPageState cameraShootingPageState(const CameraShootingSettingsData& data,
                                                const std::optional<CameraShootingExtrasData>& extras,
                                                const std::optional<CameraRangeSetting>& colorTemperature) {
    CameraShootingPageState state;
    // Merged before any planning, so the plan that picks the keys and the pills that look them up
    // with at() work on the same map.
    state.settings = cameraMergedShootingSettings(data, extras);
    state.stillImageQuality = data.stillImageQuality;
    state.whiteBalanceShift = data.whiteBalanceShift;
    state.colorTemperature = colorTemperature;
    if (extras) {
        state.ranges = extras->ranges;
        state.modeDialOverride = extras->modeDialOverride;
        state.increments = extras->increments;
    }
    return state;
}

// The optionals are tested for presence, not content: a mode dial override reported as off still
// shows its section. A picture style needs no test, as its key is also among the Colour section's
// keys. An increments footnote alone does not bring up the Exposure section.
bool CameraShootingSectionPlan::yields() const {
    return !keys.empty() || !ranges.empty() || quality || whiteBalanceShift || modeDialOverride ||
           !soundInputs.empty();
}

CameraShootingSectionPlan cameraShootingSectionPlan(const CameraShootingSection& section,
                                                    const CameraShootingPageState& state) {
    CameraShootingSectionPlan plan;
    // Settings the camera did not report are dropped here, which is what allows the lookups with
    // at() when the widgets are made.
    plan.keys = reported(section.keys, state.settings);
    plan.ranges = reported(section.ranges, state.ranges);
    if (section.title == "Image") {
        // Copied as it is: if the quality was not reported the plan's part stays unset, and the
        // section falls back on its ordinary keys.
        plan.quality = state.stillImageQuality;
    } else if (section.title == "Colour") {
        plan.whiteBalanceShift = state.whiteBalanceShift;
        plan.colorTemperature = state.colorTemperature;
        plan.pictureStyle = has(state.settings, "picturestyle");
    } else if (section.title == "Exposure") {
        plan.modeDialOverride = state.modeDialOverride;
        plan.incrementsFootnote = cameraIncrementsFootnote(state.increments);
    } else if (section.title == "Sound") {
        for (const CameraSoundInput& input : cameraSoundInputs()) {
            // The level lives among the ranges and the other parts among the settings, so both
            // maps have to be asked. An input with nothing but "soundrecording/level/acc" still
            // counts as present.
            bool present = has(state.ranges, cameraSoundLevelKey(input));
            for (const auto& setting : cameraSoundInputSettings()) {
                present = present || has(state.settings, cameraSoundSettingKey(setting.first, input));
            }
            if (present) {
                plan.soundInputs.push_back(input);
            }
        }
    }
    return plan;
}

// Plans and draws from the same state. Views are gathered in display order and handed to
// makeCameraSection at the end, so moving a block here moves it on the page.
QWidget* makeCameraShootingSection(const CameraShootingSection& section, const CameraShootingPageState& state,
                                   const CameraShootingSectionActions& actions) {
    const CameraShootingSectionPlan plan = cameraShootingSectionPlan(section, state);
    if (!plan.yields()) {
        return nullptr;
    }
    std::vector<QWidget*> views;
    // Asks whether the override was reported, not whether it is on. Its value is passed on to set
    // the switch.
    if (plan.modeDialOverride) {
        views.push_back(makeOverrideBlock(*plan.modeDialOverride, state.overrideBusy, actions));
    }

    std::vector<QWidget*> pills;
    // The quality pills go in before the section's own keys and share their flow view, so in the
    // Image section they stand ahead of the aspect ratio.
    if (plan.quality) {
        for (const CameraQualityPill& quality : cameraQualityPills(*plan.quality)) {
            pills.push_back(makeQualityPill(quality, *plan.quality, state.qualityBusy, actions));
        }
    }
    for (const std::string& key : plan.keys) {
        pills.push_back(makePill(key, cameraShootingSettingTitle(key), state, actions));
    }
    if (!pills.empty()) {
        auto* flow = new CameraFlowView();
        flow->setItems(pills);
        views.push_back(flow);
    }

    // Ranges, white-balance rows and colour temperature are collected first, so that they share
    // one card, and no card is made when there are none.
    std::vector<QWidget*> steppers;
    for (const std::string& key : plan.ranges) {
        steppers.push_back(makeStepper(cameraShootingSettingTitle(key), state.ranges.at(key),
                                       state.settingBusy, 1, {}, *actions.lifetime,
                                       [write = actions.writeSetting, key](std::int64_t value) {
                                           if (write) {
                                               write(key, CameraSettingWrite::number(value));
                                           }
                                       }));
    }
    if (plan.whiteBalanceShift) {
        for (QWidget* row : shiftRows(*plan.whiteBalanceShift, state.shiftBusy, actions)) {
            steppers.push_back(row);
        }
    }
    // The default step is 100 here where the other steppers pass 1, so one default step up from
    // 5200 K is 5300 K. The key written is the same one the page reads the range by, and the write
    // goes through the general setting action, so settingBusy applies to it.
    if (plan.colorTemperature) {
        steppers.push_back(makeStepper(
            "Colour temperature", *plan.colorTemperature, state.settingBusy, 100,
            [](std::int64_t value) { return std::to_string(value) + " K"; }, *actions.lifetime,
            [write = actions.writeSetting](std::int64_t value) {
                if (write) {
                    write("colortemperature", CameraSettingWrite::number(value));
                }
            }));
    }
    if (!steppers.empty()) {
        views.push_back(new CameraCardView(steppers, QMarginsF(14, 4, 14, 4)));
    }

    if (plan.pictureStyle) {
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* adjustButton =
            new CameraButton("Adjust picture style\u2026", std::nullopt, PillButton::Tone::secondary);
        adjustButton->onPress.subscribe(*actions.lifetime, [adjust = actions.adjustPictureStyle] {
            if (adjust) {
                adjust();
            }
        });
        layout->addWidget(adjustButton, 0, Qt::AlignVCenter);
        // The stretch takes up the rest of the row, which keeps the button at its own width on the
        // left.
        layout->addStretch(1);
        views.push_back(row);
    }
    for (const CameraSoundInput& input : plan.soundInputs) {
        views.push_back(makeSoundInputBlock(input, state, actions));
    }
    if (plan.incrementsFootnote) {
        views.push_back(makeCameraFootnote(*plan.incrementsFootnote));
    }
    return makeCameraSection(section.title, views, 10);
}

} // namespace korvane
