/*
 * Describes fonts as plain values and turns them into QFont objects on demand. A font file is
 * first registered under the PostScript name read from its own tables; lookups by name then copy
 * family, style and weight out of that process-wide registry, so registration has to come first.
 * System faces skip the registry and ask Qt for the family instead. Both kinds meet in qfont(),
 * which converts the size and selects the face.
 */
#include "UI/Font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <array>
#include <cmath>
#include <map>

namespace korvane {

namespace {

struct Registered {
    int id = -1;
    QString family;
    QString style;
    int weightClass = 400;
};

// Built on first use and keyed by PostScript name. The transparent std::less<> lets find() take a
// string_view without building a string.
std::map<std::string, Registered, std::less<>>& registry() {
    static std::map<std::string, Registered, std::less<>> r;
    return r;
}

// Qt sizes fonts in typographic points at the screen's logical DPI; the views measure in
// device-independent pixels, which are 96 to the inch.
constexpr double kQtPointsPerPoint = 72.0 / 96.0;

// Each byte goes through quint8 first, because a signed char of 0x80 or more would otherwise
// spread its sign bit over the high byte. Bytes 0x01 0x90 give 400. The caller must ensure that
// `at + 1` is within the data.
quint16 be16(const QByteArray& data, int at) {
    return static_cast<quint16>((static_cast<quint8>(data[at]) << 8) | static_cast<quint8>(data[at + 1]));
}

// Reads name 6 (the PostScript name) from an OpenType `name` table. Windows Unicode records
// are UTF-16BE; Macintosh Roman records are ASCII for PostScript names.
std::optional<std::string> postScriptName(const QByteArray& table) {
    if (table.size() < 6) {
        return std::nullopt;
    }
    int count = be16(table, 2);
    int stringsAt = be16(table, 4);
    std::optional<std::string> mac;
    for (int i = 0; i < count; ++i) {
        // Records of 12 bytes follow the 6-byte header, so the second starts at 18. A table cut
        // short ends the loop, keeping any Macintosh name found so far.
        int rec = 6 + i * 12;
        if (rec + 12 > table.size()) {
            break;
        }
        int platform = be16(table, rec);
        int nameID = be16(table, rec + 6);
        int length = be16(table, rec + 8);
        int offset = stringsAt + be16(table, rec + 10);
        if (nameID != 6 || offset + length > table.size()) {
            continue;
        }
        // The first Unicode or Windows record wins at once; a Macintosh one is only remembered, in
        // case no such record follows.
        if (platform == 3 || platform == 0) {
            QString s;
            // Steps by whole UTF-16 units, so an odd last byte is dropped.
            for (int k = 0; k + 1 < length; k += 2) {
                s.append(QChar(be16(table, offset + k)));
            }
            return s.toStdString();
        }
        if (platform == 1 && !mac) {
            mac = table.mid(offset, length).toStdString();
        }
    }
    return mac;
}

} // namespace

int FontWeight::weightClass() const {
    struct Step {
        double value;
        int weightClass;
    };
    static constexpr std::array<Step, 9> steps{{{thinValue, 100},
                                                {ultraLightValue, 200},
                                                {lightValue, 300},
                                                {regularValue, 400},
                                                {mediumValue, 500},
                                                {semiboldValue, 600},
                                                {boldValue, 700},
                                                {heavyValue, 800},
                                                {blackValue, 900}}};
    // Picks the step nearest to the value. The strict comparison keeps the earlier step on a tie,
    // and a NaN value, which compares false each time, leaves 400.
    int best = 400;
    double distance = 1e9;
    for (const Step& s : steps) {
        double d = std::abs(s.value - value);
        if (d < distance) {
            distance = d;
            best = s.weightClass;
        }
    }
    return best;
}

double preferredPointSize(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return 26;
    case TextStyle::title1:
        return 22;
    case TextStyle::title2:
        return 17;
    case TextStyle::title3:
        return 15;
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::footnote:
    case TextStyle::caption1:
    case TextStyle::caption2:
        return 10;
    }
    // Reached only by a value that no case names; it gets the body size.
    return 13;
}

Font Font::system(double pointSize, FontWeight weight) {
    Font f;
    f.face_ = Face::system;
    // The family is read when the Font is made, so an existing Font keeps it if the system font
    // changes later.
    f.family_ = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    f.pointSize_ = pointSize;
    f.weight_ = weight;
    return f;
}

Font Font::monospacedSystem(double pointSize, FontWeight weight) {
    Font f;
    f.face_ = Face::monospacedSystem;
    f.family_ = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    f.pointSize_ = pointSize;
    f.weight_ = weight;
    return f;
}

std::optional<Font> Font::named(std::string_view postScriptName, double pointSize) {
    auto it = registry().find(postScriptName);
    if (it == registry().end()) {
        return std::nullopt;
    }
    Font f;
    f.face_ = Face::named;
    f.postScriptName_ = std::string(postScriptName);
    f.family_ = it->second.family;
    f.style_ = it->second.style;
    f.pointSize_ = pointSize;
    // The weight of a named face is the face's own; keep the nearest named weight for callers.
    static constexpr std::array<std::pair<int, double>, 9> classes{{{100, FontWeight::thinValue},
                                                                    {200, FontWeight::ultraLightValue},
                                                                    {300, FontWeight::lightValue},
                                                                    {400, FontWeight::regularValue},
                                                                    {500, FontWeight::mediumValue},
                                                                    {600, FontWeight::semiboldValue},
                                                                    {700, FontWeight::boldValue},
                                                                    {800, FontWeight::heavyValue},
                                                                    {900, FontWeight::blackValue}}};
    for (auto [cls, value] : classes) {
        // Class 640 lies within 50 of 600 alone and becomes semibold. One exactly halfway, such as
        // 350, matches nothing and leaves the default weight. Drawing is unaffected, since qfont()
        // selects named faces by style.
        if (std::abs(cls - it->second.weightClass) < 50) {
            f.weight_ = FontWeight{value};
        }
    }
    return f;
}

Font Font::withTabularDigits(bool on) const {
    Font f = *this;
    f.tabularDigits_ = on;
    return f;
}

Font Font::withPointSize(double pointSize) const {
    Font f = *this;
    f.pointSize_ = pointSize;
    return f;
}

QFont Font::qfont() const {
    QFont f(family_);
    // A 12 pixel size becomes 9 Qt points.
    f.setPointSizeF(pointSize_ * kQtPointsPerPoint);
    if (face_ == Face::named) {
        // The registered face is chosen by its style name; a weight would let fontconfig pick
        // a neighbouring face of the family instead.
        f.setStyleName(style_);
    } else {
        // QFont::Weight uses the same 100 to 900 scale, so the class can be cast directly.
        f.setWeight(static_cast<QFont::Weight>(weight_.weightClass()));
        if (face_ == Face::monospacedSystem) {
            f.setStyleHint(QFont::Monospace);
            f.setFixedPitch(true);
        }
    }
    f.setKerning(true);
    return f;
}

QString Font::resolvedFamily() const {
    // QFontInfo reports the family Qt actually matched, which can differ from the one requested.
    return QFontInfo(qfont()).family();
}

// Sizes must match exactly. `style_` is not compared: only named() sets it here, from the entry
// found under the PostScript name, which is compared.
bool Font::operator==(const Font& other) const {
    return face_ == other.face_ && postScriptName_ == other.postScriptName_ && family_ == other.family_ &&
           pointSize_ == other.pointSize_ && weight_ == other.weight_ &&
           tabularDigits_ == other.tabularDigits_;
}

std::optional<std::string> FontRegistry::registerFile(const std::string& path) {
    QString file = QString::fromStdString(path);
    // Loaded to check the file and read its tables and names; nothing stored depends on the size
    // of 12.
    QRawFont raw(file, 12);
    if (!raw.isValid()) {
        return std::nullopt;
    }
    auto name = postScriptName(raw.fontTable("name"));
    if (!name) {
        return std::nullopt;
    }
    // A name already present keeps its first entry, and the file is not added to Qt again.
    // Otherwise emplace() would ignore the new entry and its id would be lost to removeAll().
    if (registry().count(*name)) {
        return name;
    }
    int id = QFontDatabase::addApplicationFont(file);
    if (id < 0) {
        return std::nullopt;
    }
    QStringList families = QFontDatabase::applicationFontFamilies(id);
    Registered r;
    r.id = id;
    r.family = families.isEmpty() ? raw.familyName() : families.first();
    r.style = raw.styleName();
    // The OS/2 table's weight class is the face's own; Qt's guess from the style name is not.
    QByteArray os2 = raw.fontTable("OS/2");
    // The weight class occupies bytes 4 and 5, hence the minimum of 6; a missing or shorter table
    // counts as regular, 400.
    r.weightClass = os2.size() >= 6 ? be16(os2, 4) : 400;
    registry().emplace(*name, r);
    return name;
}

bool FontRegistry::contains(std::string_view postScriptName) {
    return registry().find(postScriptName) != registry().end();
}

void FontRegistry::removeAll() {
    // The ids are kept only in the registry, so Qt has to release the fonts before the map is
    // cleared.
    for (auto& [name, r] : registry()) {
        QFontDatabase::removeApplicationFont(r.id);
    }
    registry().clear();
}

} // namespace korvane
