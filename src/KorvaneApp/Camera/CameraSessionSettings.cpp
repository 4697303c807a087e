/*
 * Reads and writes the shooting settings of a session, turning the client's answers into the
 * snapshots and maps the app works with. The reads run inside isolated() and take the client on
 * the strand. The two larger ones fill local variables from a task group and build their result
 * only after waitAll, leaving out whatever got no answer. The writes check their input first, put
 * the chosen client call into a closure and hand that to write(), so a rejected value is never
 * sent.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/TaskGroup.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraGather.h"
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraSession.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace korvane {

namespace {

using SettingRead = CCAPISettingValue<std::string>;
using SettingPair = std::pair<std::string, std::optional<SettingRead>>;
using RangePair = std::pair<std::string, std::optional<CCAPIRangeSetting>>;
using IncrementPair = std::pair<CameraIncrementKind, std::optional<SettingRead>>;

constexpr const char* modeDialOverridePath = "shooting/control/ignoreshootingmodedialmode";

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A whole number written as text: plain decimal notation with an optional sign, fraction and
// exponent, finite, below 9e15 in magnitude and without a fractional part. Blank text is 0.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // Trimming comes first because from_chars skips no leading white space, and because text of
    // blanks only must reach the empty test below.
    text = trimWhiteSpaceAndNewlines(text);
    if (text.empty()) {
        return 0;
    }
    // The number reader takes a minus sign but not a plus sign.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        // The plus is dropped only before something that is not a sign. "+5" reads as 5, while
        // "+-5" and a lone "+" keep their plus and are refused by from_chars; without the guard
        // "+-5" would pass as -5.
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing has to use up the whole text: "12a" stops at the "a" and gives nothing, and "1e999"
    // fails as out of range.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // from_chars also accepts "inf" and "nan", so finiteness is tested before the rest. "1.5e1" is
    // 15 and passes, "1.5" does not. Below 9e15 a double holds each whole number exactly, so the
    // cast that follows neither overflows nor rounds.
    if (!std::isfinite(value) || std::abs(value) >= 9e15 || std::trunc(value) != value) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

// Copies only the formats the camera named: one it left out has no entry in the map, rather than
// an entry with empty text. Value and ability are filled independently, so an answer may carry
// choices without a current value.
CameraStillImageQuality stillImageQualityOf(const CCAPIStillImageQualitySetting& answer) {
    CameraStillImageQuality quality;
    if (const auto& value = answer.value) {
        // The pairs point at the optionals inside the answer, so *text is the optional and **text
        // its string. The pointers stay valid because the answer outlives the loop.
        for (const auto& [format, text] : {std::pair{CameraQualityFormat::raw, &value->raw},
                                           std::pair{CameraQualityFormat::jpeg, &value->jpeg},
                                           std::pair{CameraQualityFormat::heif, &value->heif}}) {
            if (*text) {
                quality.value[format] = **text;
            }
        }
    }
    if (const auto& ability = answer.ability) {
        for (const auto& [format, texts] : {std::pair{CameraQualityFormat::raw, &ability->raw},
                                            std::pair{CameraQualityFormat::jpeg, &ability->jpeg},
                                            std::pair{CameraQualityFormat::heif, &ability->heif}}) {
            if (*texts) {
                quality.ability[format] = **texts;
            }
        }
    }
    return quality;
}

// A missing value or ability is replaced by a default-constructed one, so both axes are always
// built, even from an answer that holds neither.
CameraWhiteBalanceShift whiteBalanceShiftOf(const CCAPIWhiteBalanceShiftSetting& answer) {
    const CCAPIWhiteBalanceShift value = answer.value.value_or(CCAPIWhiteBalanceShift{});
    const CCAPIWhiteBalanceShiftAbility ability = answer.ability.value_or(CCAPIWhiteBalanceShiftAbility{});
    return {cameraRangeSetting(value.ba, ability.ba), cameraRangeSetting(value.mg, ability.mg)};
}

} // namespace

// The main settings request comes first and must succeed: its failure ends the whole read. The
// three further reads run side by side afterwards and only add to the result.
Async<CameraShootingSettingsData> CameraSession::shootingSettings() {
    return isolated([self = shared_from_this()]() -> Async<CameraShootingSettingsData> {
        const std::shared_ptr<CameraClient> client = self->requireClientOnStrand();
        const CCAPIShootingSettings answer = co_await client->shootingSettings();
        CameraShootingSettingsData data;
        data.settings = cameraSettingSnapshots(makeShootingSettingsObject(answer));

        std::optional<CCAPIRecordable> recordable;
        std::optional<CCAPIStillImageQualitySetting> quality;
        std::optional<CCAPIWhiteBalanceShiftSetting> shift;
        // The tasks capture the optionals above by reference and each writes its own one, so they
        // need no lock between them. Nothing may read those optionals before waitAll has returned.
        TaskGroup<void> reads;
        reads.spawn([&]() -> Async<void> {
            try {
                recordable = co_await client->recordable();
            } catch (const CancellationError&) {
                // Cancellation has to pass through: the catch-all below would otherwise turn a
                // cancelled read into a normal answer that merely lacks the remaining shots.
                throw;
            } catch (...) {
                // The remaining shots are left out.
            }
        });
        reads.spawn([&]() -> Async<void> {
            quality = co_await self->readIfAdvertised<CCAPIStillImageQualitySetting>(
                "shooting/settings/stillimagequality", [client] { return client->stillImageQuality(); });
        });
        reads.spawn([&]() -> Async<void> {
            shift = co_await self->readIfAdvertised<CCAPIWhiteBalanceShiftSetting>(
                "shooting/settings/wbshift", [client] { return client->whiteBalanceShift(); });
        });
        co_await reads.waitAll();

        if (recordable) {
            data.recordable = CameraRecordable{recordable->stillImage, recordable->movieDuration};
        }
        if (quality) {
            data.stillImageQuality = stillImageQualityOf(*quality);
        }
        if (shift) {
            data.whiteBalanceShift = whiteBalanceShiftOf(*shift);
        }
        co_return data;
    });
}

// Chooses among four client calls, first by the list the key is in and then by whether the value
// is text or a number. A null text pointer is taken to mean that the value holds a number, which
// is why numberValue() is dereferenced without a test in those branches.
Async<void> CameraSession::setSetting(std::string key, CameraSettingWrite value) {
    validateCameraSettingPath(key);
    const std::string* text = value.stringValue();
    // Length is counted in graphemes, not bytes, so accented or combined characters count once.
    // Exactly 128 still passes.
    if (text && Text::graphemeCount(*text) > 128) {
        throw CameraServiceError::invalidRequest("That value is too long.");
    }

    std::function<Async<void>(std::shared_ptr<CameraClient>)> request;
    if (contains(cameraFunctionKeys(), key)) {
        // These keys are written as words, so a number is turned into its decimal text: 5 is sent
        // as "5".
        std::string word = text ? *text : std::to_string(*value.numberValue());
        request = [key, word](std::shared_ptr<CameraClient> client) {
            return client->setFunctionValue(key, word);
        };
    } else if (contains(cameraFunctionRangeKeys(), key)) {
        // Text is accepted here if it spells a whole number: " +12 " becomes 12, blank text
        // becomes 0, and "1.5" is refused before anything is sent.
        const std::optional<std::int64_t> number = text ? wholeNumber(*text) : value.numberValue();
        if (!number) {
            throw CameraServiceError::invalidRequest(key + " takes a whole number.");
        }
        request = [key, number = *number](std::shared_ptr<CameraClient> client) {
            return client->setMovieFileNumber(key, number);
        };
    } else if (text) {
        request = [key, word = *text](std::shared_ptr<CameraClient> client) {
            return client->setShootingSetting(key, word);
        };
    } else {
        request = [key, number = *value.numberValue()](std::shared_ptr<CameraClient> client) {
            return client->setShootingSettingInt(key, number);
        };
    }
    // The closures own copies of the key and the value, so they do not depend on this function's
    // locals when write() runs them.
    co_await write<void>(false, std::move(request));
}

// A format missing from the map stays unset in the body instead of being sent as empty text. A
// format added to the enum needs its own case in the switch, or its text would not reach the body.
Async<void> CameraSession::setStillImageQuality(std::map<CameraQualityFormat, std::string> quality) {
    validateImageQuality(quality);
    CCAPIStillImageQuality body;
    for (const auto& [format, text] : quality) {
        switch (format) {
        case CameraQualityFormat::raw:
            body.raw = text;
            break;
        case CameraQualityFormat::jpeg:
            body.jpeg = text;
            break;
        case CameraQualityFormat::heif:
            body.heif = text;
            break;
        }
    }
    co_await write<void>(
        false, [body](std::shared_ptr<CameraClient> client) { return client->setStillImageQuality(body); });
}

// Both limits are inclusive: -20 and 20 are sent, 21 is refused. One axis out of range refuses the
// whole change.
Async<void> CameraSession::setWhiteBalanceShift(int blueAmber, int magentaGreen) {
    if (blueAmber < -20 || blueAmber > 20 || magentaGreen < -20 || magentaGreen > 20) {
        throw CameraServiceError::invalidRequest("That WB shift is out of range.");
    }
    co_await write<void>(false, [blueAmber, magentaGreen](std::shared_ptr<CameraClient> client) {
        return client->setWhiteBalanceShift(blueAmber, magentaGreen);
    });
}

// Gives no value when the request fails, but lets cancellation through. The key check and the
// fetching of the client stand outside the try, so their errors reach the caller instead of
// reading as an absent setting.
Async<std::optional<CameraRangeSetting>> CameraSession::rangeSetting(std::string key) {
    validateCameraSettingPath(key);
    co_return co_await isolated(
        [self = shared_from_this(), key = std::move(key)]() -> Async<std::optional<CameraRangeSetting>> {
            const std::shared_ptr<CameraClient> client = self->requireClientOnStrand();
            std::optional<CCAPIRangeSetting> answer;
            try {
                answer = co_await client->shootingSettingRange(key);
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // A setting the camera does not give reads as none.
            }
            if (!answer) {
                co_return std::nullopt;
            }
            co_return cameraRangeSetting(answer->value, answer->ability);
        });
}

// Works in two phases: support tests, made one after another, pick the keys and kinds to ask for,
// and then four groups of reads run side by side over those lists. The lists must be complete
// before the tasks start, as the tasks use them by reference.
Async<CameraShootingExtrasData> CameraSession::shootingExtras() {
    return isolated([self = shared_from_this()]() -> Async<CameraShootingExtrasData> {
        const std::shared_ptr<CameraClient> client = self->requireClientOnStrand();
        // The tests read the session's client as it is at each one: a session that ends meanwhile
        // lists nothing more.
        const auto listed = [&self](std::string path) -> Async<bool> {
            // The local copy keeps this client alive across the await even if the session lets go
            // of it meanwhile. A null client counts as not listed.
            const std::shared_ptr<CameraClient> current = self->client_;
            co_return current&& co_await current->supports(std::move(path));
        };
        std::vector<std::string> settingKeys;
        for (const std::string& key : cameraExtraSettingKeys()) {
            if (co_await listed("shooting/settings/" + key)) {
                settingKeys.push_back(key);
            }
        }
        std::vector<std::string> rangeKeys;
        for (const std::string& key : cameraExtraRangeKeys()) {
            if (co_await listed("shooting/settings/" + key)) {
                rangeKeys.push_back(key);
            }
        }
        std::vector<CameraIncrementKind> incrementKinds;
        for (const auto& entry : RawValues<CameraIncrementKind>::cases) {
            if (co_await listed(std::string(endpointPath(entry.first)))) {
                incrementKinds.push_back(entry.first);
            }
        }

        // Each answer is stored with its key or kind, so the loops at the end do not rely on the
        // answers' order. Each task assigns one of these variables, and they are read only after
        // waitAll.
        std::vector<SettingPair> settingReads;
        std::vector<RangePair> rangeReads;
        std::vector<IncrementPair> incrementReads;
        std::optional<CCAPIControlStatus> overrideRead;
        TaskGroup<void> reads;
        reads.spawn([&]() -> Async<void> {
            settingReads = co_await gatherLimited<SettingPair, std::string>(
                settingKeys, 4, [self, client](std::string key) -> Async<SettingPair> {
                    auto read = co_await self->readOptional<SettingRead>(
                        "shooting/settings/" + key, [client, key] { return client->shootingSetting(key); });
                    // The key is moved only once the read has finished; the request closure works
                    // on its own copy.
                    co_return SettingPair(std::move(key), std::move(read));
                });
        });
        reads.spawn([&]() -> Async<void> {
            rangeReads = co_await gatherLimited<RangePair, std::string>(
                rangeKeys, 4, [self, client](std::string key) -> Async<RangePair> {
                    auto read = co_await self->readOptional<CCAPIRangeSetting>(
                        "shooting/settings/" + key,
                        [client, key] { return client->shootingSettingRange(key); });
                    co_return RangePair(std::move(key), std::move(read));
                });
        });
        reads.spawn([&]() -> Async<void> {
            incrementReads = co_await gatherLimited<IncrementPair, CameraIncrementKind>(
                incrementKinds, 4, [self, client](CameraIncrementKind kind) -> Async<IncrementPair> {
                    auto read = co_await self->readOptional<SettingRead>(
                        std::string(endpointPath(kind)),
                        [client, kind] { return client->exposureIncrement(kind); });
                    co_return IncrementPair(kind, std::move(read));
                });
        });
        reads.spawn([&]() -> Async<void> {
            overrideRead = co_await self->readIfAdvertised<CCAPIControlStatus>(
                modeDialOverridePath, [client] { return client->ignoreShootingModeDialModeStatus(); });
        });
        co_await reads.waitAll();

        CameraShootingExtrasData data;
        // This must come before the settings loop, which looks at the override. Any status other
        // than exactly "on" is stored as false, and without a status the field keeps its initial
        // state.
        if (overrideRead && overrideRead->status) {
            data.modeDialOverride = *overrideRead->status == "on";
        }
        for (const auto& [key, read] : settingReads) {
            if (!read) {
                continue;
            }
            CameraSettingSnapshot snapshot = CameraSettingSnapshot::stringSetting(read->value, read->ability);
            // With the override on, a movie mode dial that came without choices gets the fallback
            // list, while its current value stays the one read. Choices given by the camera are
            // never replaced.
            if (key == "shootingmodedial/movie" && snapshot.ability.empty() &&
                data.modeDialOverride == true) {
                snapshot = CameraSettingSnapshot::stringSetting(read->value, cameraMovieModeDialFallback());
            }
            data.settings[key] = std::move(snapshot);
        }
        for (const auto& [key, read] : rangeReads) {
            if (read) {
                data.ranges[key] = cameraRangeSetting(read->value, read->ability);
            }
        }
        for (const auto& [kind, read] : incrementReads) {
            // An increment with empty text is dropped like an unanswered one, so a kind found in
            // the map has a value to show.
            if (read && !read->value.empty()) {
                data.increments[kind] = read->value;
            }
        }
        co_return data;
    });
}

} // namespace korvane
