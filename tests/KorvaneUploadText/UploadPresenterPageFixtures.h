#pragma once

#include "KorvaneUploadText/UploadPresentation.h"

#include <string>

namespace korvane::testing::presenter {

// A button as one word: id[label], "*" when accented, "!" when disabled, the shortcut in
// parentheses and the help tag in braces.
inline std::string describe(const std::optional<UploadPresenter::Action>& action) {
    if (!action) {
        return "-";
    }
    std::string text = std::string(rawValue(action->id)) + "[" + action->label + "]";
    if (action->accent) {
        text += "*";
    }
    if (action->disabled) {
        text += "!";
    }
    if (action->shortcut) {
        text += "(" + *action->shortcut + ")";
    }
    if (action->title) {
        text += "{" + *action->title + "}";
    }
    return text;
}

// Every field of a page block as a few lines of text, so that a golden text shows at a glance
// what a page says and a change to any field shows in the difference.
inline std::string describe(const UploadPresenter::Presentation& page) {
    std::string text = std::string(rawValue(page.view)) + " | " + page.eyebrow + "\n";
    text += page.headline + " | " + page.short_ + "\n";
    text += page.detail + "\n";
    text += std::string(rawValue(page.tone)) + " " + std::string(rawValue(page.glyph)) + " bar " +
            std::string(rawValue(page.bar.mode)) + " " + std::to_string(page.bar.value) + "+" +
            std::to_string(page.bar.tail);
    if (page.bar.title) {
        text += " " + *page.bar.title;
    }
    if (page.alert) {
        text += " alert";
    }
    text += "\nprimary " + describe(page.primary) + "; quiet " + describe(page.quiet);
    if (page.detailLink) {
        text += "; link " + describe(page.detailLink);
    }
    if (page.details) {
        text += "\ndetails " + *page.details;
    }
    return text;
}

} // namespace korvane::testing::presenter
