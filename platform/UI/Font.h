#pragma once

#include <QFont>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Font weights on the platform's scale from -1 (lightest) to 1 (heaviest). Weights are
// compared for equality: a value that is none of the named ones is simply "some weight".
struct FontWeight {
    double value = 0;

    static constexpr double ultraLightValue = -0.8;
    static constexpr double thinValue = -0.6;
    static constexpr double lightValue = -0.4;
    static constexpr double regularValue = 0.0;
    static constexpr double mediumValue = 0.23;
    static constexpr double semiboldValue = 0.3;
    static constexpr double boldValue = 0.4;
    static constexpr double heavyValue = 0.56;
    static constexpr double blackValue = 0.62;

    static constexpr FontWeight ultraLight() { return {ultraLightValue}; }
    static constexpr FontWeight thin() { return {thinValue}; }
    static constexpr FontWeight light() { return {lightValue}; }
    static constexpr FontWeight regular() { return {regularValue}; }
    static constexpr FontWeight medium() { return {mediumValue}; }
    static constexpr FontWeight semibold() { return {semiboldValue}; }
    static constexpr FontWeight bold() { return {boldValue}; }
    static constexpr FontWeight heavy() { return {heavyValue}; }
    static constexpr FontWeight black() { return {blackValue}; }

    // The nearest OpenType weight class (100 to 900), as Qt and fontconfig count weights.
    int weightClass() const;
    bool operator==(const FontWeight&) const = default;
};

// The platform's text styles and the point sizes it prefers for them.
enum class TextStyle {
    largeTitle,
    title1,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption1,
    caption2
};
double preferredPointSize(TextStyle style);

// A font as the views ask for it: a face (a registered file by PostScript name, or the
// system's proportional or monospaced face), a size in points (device-independent pixels)
// and a weight, and whether digits take equal widths.
class Font {
public:
    enum class Face { system, monospacedSystem, named };

    Font() = default;
    static Font system(double pointSize, FontWeight weight);
    static Font monospacedSystem(double pointSize, FontWeight weight);
    // The registered font of that PostScript name, or none when no such font was registered.
    static std::optional<Font> named(std::string_view postScriptName, double pointSize);

    Face face() const { return face_; }
    const std::string& postScriptName() const { return postScriptName_; }
    double pointSize() const { return pointSize_; }
    FontWeight weight() const { return weight_; }
    bool tabularDigits() const { return tabularDigits_; }
    Font withTabularDigits(bool on = true) const;
    Font withPointSize(double pointSize) const;

    // The Qt font that draws this font; letter spacing is added by the caller.
    QFont qfont() const;
    // The family Qt actually found for it (tests use it to tell a fallback from the real face).
    QString resolvedFamily() const;

    bool operator==(const Font& other) const;

private:
    Face face_ = Face::system;
    std::string postScriptName_;
    QString family_;
    QString style_;
    double pointSize_ = 13;
    FontWeight weight_;
    bool tabularDigits_ = false;
};

// Fonts registered for this process from files, looked up by their PostScript names.
class FontRegistry {
public:
    // Registers one font file; returns the PostScript name it provides, or none when Qt
    // could not load it.
    static std::optional<std::string> registerFile(const std::string& path);
    static bool contains(std::string_view postScriptName);
    // Forgets every registered file (tests use it to see the fallbacks).
    static void removeAll();
};

} // namespace korvane
