/*
 * Reads caption text into cues sorted by start, and finds the cue for a given time. `parse`
 * unifies the line ends, cuts the text into blocks at empty lines, finds each block's timing line
 * and cleans the lines after it. `parseTiming` and `parseTimestamp` turn that line into seconds
 * and answer none for what they cannot read, which makes `parse` skip the block. `cue` relies on
 * the order that `parse` establishes. The splitting helpers return views into their argument, so
 * the text must outlive the pieces.
 */
#include "KorvaneCore/video/WebVTT.h"

#include "Text/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace korvane::WebVTT {

namespace {

// Every occurrence of `from` replaced, in one pass from the left.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    // `from` must not be empty, or the search would find the same place again without advancing.
    // The inserted text is not searched again.
    for (std::size_t found; (found = text.find(from, at)) != std::string_view::npos;
         at = found + from.size()) {
        out.append(text.substr(at, found - at));
        out.append(to);
    }
    out.append(text.substr(at));
    return out;
}

// The text without every "<…>" (voice, class, style and ruby tags and inline timestamps): what
// the expression "<[^>]*>" removes, scanned by hand so that a long line stays linear.
std::string withoutTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) {
            break;
        }
        // The tag ends at the first '>' after its '<'. In "a<b>c<d" the "<b>" goes, the last '<'
        // finds no '>' and stays, and the result is "ac<d".
        const std::size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) {
            break; // no tag closes here, nor after
        }
        out.append(text.substr(at, open - at));
        at = close + 1;
    }
    out.append(text.substr(at));
    return out;
}

std::string cleanedLine(std::string_view line) {
    // Tags go before the entities are decoded; the other way round, "&lt;b&gt;" would become "<b>"
    // and be removed as a tag instead of shown.
    std::string text = withoutTags(line);
    // Each entity once, in this order, so that "&amp;lt;" stays "&lt;".
    text = replacingAll(text, "&lt;", "<");
    text = replacingAll(text, "&gt;", ">");
    text = replacingAll(text, "&nbsp;", "\u00A0");
    text = replacingAll(text, "&lrm;", "\u200E");
    text = replacingAll(text, "&rlm;", "\u200F");
    text = replacingAll(text, "&amp;", "&");
    return std::string(Text::trimmingSpacesAndTabs(text));
}

// Empty parts are kept, so n separators give n + 1 parts and an empty text gives one empty part.
// `parseTiming` counts on this when it asks for exactly two parts.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(separator, at)) != std::string_view::npos;
         at = found + separator.size()) {
        parts.push_back(text.substr(at, found - at));
    }
    parts.push_back(text.substr(at));
    return parts;
}

std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    // The separator's view refers to the parameter and is needed only during the call; the pieces
    // refer to `text`.
    for (std::string_view piece : split(text, std::string_view(&separator, 1))) {
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    return pieces;
}

// A decimal integer with an optional sign; none on anything else, overflow included.
std::optional<std::int64_t> integer(std::string_view text) {
    // `std::from_chars` takes a leading '-' but no '+', so the plus is removed by hand. The second
    // test keeps "+-5" from being read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing `end` with the end of the text rejects a number followed by anything else, such as
    // "12x".
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> real(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<double> parseTimestamp(std::string_view text) {
    // Kept in a local because the pieces below are views into it. The comma becomes a point, so
    // "02:03,5" ends in the seconds 3.5.
    const std::string dotted = replacingAll(text, ",", ".");
    const std::vector<std::string_view> pieces = nonEmptyPieces(dotted, ':');
    if (pieces.size() != 2 && pieces.size() != 3) {
        return std::nullopt;
    }
    const auto seconds = real(pieces.back());
    // Written as a negated range so that a NaN, which `std::from_chars` can read, fails too: every
    // comparison with it is false.
    if (!seconds || !(*seconds >= 0 && *seconds < 60)) {
        return std::nullopt;
    }
    // Counted from the back, the minutes are the last but one piece, with or without hours in
    // front.
    const auto minutes = integer(pieces[pieces.size() - 2]);
    if (!minutes || *minutes < 0 || *minutes > 59) {
        return std::nullopt;
    }
    std::int64_t hours = 0;
    if (pieces.size() == 3) {
        const auto read = integer(pieces[0]);
        // Hours whose seconds would not fit 64 bits fail like any other unreadable piece.
        if (!read || *read < 0 || *read > (std::numeric_limits<std::int64_t>::max() - 59 * 60) / 3600) {
            return std::nullopt;
        }
        hours = *read;
    }
    // The whole seconds are summed in 64 bits, where the limit on the hours leaves room for 59
    // minutes. "01:02:03.500" gives 3720 + 3.5 = 3723.5.
    return static_cast<double>(hours * 3600 + *minutes * 60) + *seconds;
}

std::optional<std::pair<double, double>> parseTiming(std::string_view line) {
    const std::vector<std::string_view> parts = split(line, "-->");
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const auto start = parseTimestamp(Text::trimmingSpacesAndTabs(parts[0]));
    // Cue settings may follow the end time after a space, so just the first piece is read as a
    // timestamp and the rest is ignored.
    const std::vector<std::string_view> pieces = nonEmptyPieces(Text::trimmingSpacesAndTabs(parts[1]), ' ');
    if (pieces.empty()) {
        return std::nullopt;
    }
    const auto end = parseTimestamp(pieces.front());
    if (!start || !end) {
        return std::nullopt;
    }
    return std::pair{*start, *end};
}

std::vector<WebVTTCue> parse(std::string_view text) {
    // The pair "\r\n" must be replaced first; otherwise its "\r" would become a second line feed,
    // and each such line end would look like an empty line that ends the block.
    const std::string normalised = replacingAll(replacingAll(text, "\r\n", "\n"), "\r", "\n");
    std::vector<WebVTTCue> cues;
    for (std::string_view block : split(normalised, "\n\n")) {
        std::vector<std::string_view> lines;
        for (std::string_view line : split(block, "\n")) {
            // This also drops the empty first line left when three line feeds stand in a row. A
            // line of spaces does not end a block, as the split needs two adjacent line feeds.
            if (!Text::trimmingSpacesAndTabs(line).empty()) {
                lines.push_back(line);
            }
        }
        const auto timingLine = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
            return line.find("-->") != std::string_view::npos;
        });
        // One identifier line may come before the timing line, and no more: the header, notes,
        // styles, regions and stray text are passed over this way.
        if (timingLine == lines.end() || timingLine - lines.begin() > 1) {
            continue;
        }
        const auto timing = parseTiming(*timingLine);
        // A cue that ends before it starts is dropped. One with equal times is kept, although
        // `cue` does not return it, as no time is both at its start and before its end.
        if (!timing || timing->first > timing->second) {
            continue;
        }
        WebVTTCue cue{timing->first, timing->second, {}};
        for (auto line = timingLine + 1; line != lines.end(); ++line) {
            // The line feed depends on the position and not on the text so far, so a first line
            // that cleans to nothing still leaves its line feed.
            if (line != timingLine + 1) {
                cue.text += '\n';
            }
            cue.text += cleanedLine(*line);
        }
        cues.push_back(std::move(cue));
    }
    // `cue` searches by halves and needs this order; the stable sort keeps cues with equal starts
    // as they stood in the text.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const WebVTTCue& a, const WebVTTCue& b) { return a.start < b.start; });
    return cues;
}

std::optional<WebVTTCue> cue(double time, const std::vector<WebVTTCue>& cues) {
    // Finds the first cue that starts after the time, so the one before it is the candidate. With
    // starts 1, 3, 3, 5 and time 3 this is the cue at 5, and the candidate is the second one at 3.
    const auto after = std::upper_bound(cues.begin(), cues.end(), time,
                                        [](double t, const WebVTTCue& c) { return t < c.start; });
    if (after == cues.begin()) {
        return std::nullopt;
    }
    const WebVTTCue& candidate = *(after - 1);
    if (time < candidate.end) {
        return candidate;
    }
    return std::nullopt;
}

} // namespace korvane::WebVTT
