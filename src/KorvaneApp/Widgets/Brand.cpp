/*
 * Supplies the application's icon, its fonts and its colours. The font methods turn a weight into
 * the name of a Geist face, look that name up and fall back to a system font when it is not found,
 * so registerFonts() has to come before the bundled faces are asked for. The colours are mostly
 * light and dark pairs, built on first use and handed out by reference.
 */
#include "KorvaneApp/Widgets/Brand.h"

#include "UI/ResourceImage.h"
#include "UI/Resources.h"
#include "UI/SystemColor.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace korvane {

QIcon Brand::applicationIcon() {
    QIcon drawn;
    // The width is a divisor in the loop, so a mark without one is passed over.
    if (std::optional<Image> mark = ResourceImage::named("korvane-mark"); mark && mark->size().width() > 0) {
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            // One bitmap per size in pixels, as the desktop asks for them.
            QImage image = mark->render(size / mark->size().width());
            // Qt divides a pixmap's pixels by this ratio to get its nominal size: at a ratio of 2
            // the 32-pixel bitmap would be offered as a 16-pixel icon.
            image.setDevicePixelRatio(1);
            drawn.addPixmap(QPixmap::fromImage(image));
        }
    }
    // An icon named korvane in the desktop's theme wins. The drawn one is the fallback, and it is
    // empty when the mark could not be used.
    return QIcon::fromTheme(QStringLiteral("korvane"), drawn);
}

namespace {

bool is(FontWeight w, std::initializer_list<FontWeight> any) {
    for (FontWeight candidate : any) {
        if (w == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

void Brand::registerFonts() {
    // Set before trying, so that a failed attempt is not repeated.
    static bool attempted = false;
    if (attempted) {
        return;
    }
    attempted = true;
    if (auto folder = Resources::folder("fonts")) {
        registerFonts(*folder);
    }
}

// True means that the folder could be read, not that a font was registered: an empty folder gives
// true as well, and the outcome of each registration is not looked at.
bool Brand::registerFonts(const std::string& folder) {
    QDir dir(QString::fromStdString(folder));
    if (!dir.exists() || !dir.isReadable()) {
        return false;
    }
    const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // The comparison is case-sensitive and looks at the last suffix, so Face.ttf is taken
        // while Face.TTF and Face.otf are skipped.
        if (entry.suffix() == QStringLiteral("ttf")) {
            FontRegistry::registerFile(entry.absoluteFilePath().toStdString());
        }
    }
    return true;
}

// Weights without a face of their own take a near one: thin becomes Light and heavy becomes Bold.
// Whatever is not listed, regular included, ends as Regular. A name that no registered font
// carries sends font() to the system font.
std::string Brand::fontName(FontWeight w) {
    if (is(w, {FontWeight::ultraLight(), FontWeight::thin(), FontWeight::light()})) {
        return "Geist-Light";
    }
    if (w == FontWeight::medium()) {
        return "Geist-Medium";
    }
    if (w == FontWeight::semibold()) {
        return "Geist-SemiBold";
    }
    if (is(w, {FontWeight::bold(), FontWeight::heavy(), FontWeight::black()})) {
        return "Geist-Bold";
    }
    return "Geist-Regular";
}

std::string Brand::monoFontName(FontWeight w) {
    // The mono family has no light face; light weights use its regular one.
    if (w == FontWeight::medium()) {
        return "GeistMono-Medium";
    }
    if (w == FontWeight::semibold()) {
        return "GeistMono-SemiBold";
    }
    if (is(w, {FontWeight::bold(), FontWeight::heavy(), FontWeight::black()})) {
        return "GeistMono-Bold";
    }
    return "GeistMono-Regular";
}

Font Brand::font(double size, FontWeight weight) {
    if (auto f = Font::named(fontName(weight), size)) {
        return *f;
    }
    // The fallback keeps the size and weight asked for, so text still appears with its emphasis
    // when the Geist faces are not there.
    return Font::system(size, weight);
}

Font Brand::monoFont(double size, FontWeight weight) {
    if (auto f = Font::named(monoFontName(weight), size)) {
        return *f;
    }
    return Font::monospacedSystem(size, weight);
}

// A weight that is passed in wins. Without one, headline is semibold and the other styles are
// regular, so a plain headline asks for Geist-SemiBold.
Font Brand::textStyleFont(TextStyle style, std::optional<FontWeight> weight) {
    FontWeight w =
        weight.value_or(style == TextStyle::headline ? FontWeight::semibold() : FontWeight::regular());
    return font(preferredPointSize(style), w);
}

// Tabular digits share one width, so a changing number does not shift the text beside it.
Font Brand::tabularFont(double size, FontWeight weight) {
    return font(size, weight).withTabularDigits();
}

DynamicColor Brand::dynamicColor(std::uint32_t light, std::uint32_t dark) {
    return DynamicColor(DynamicColor::hex(light), DynamicColor::hex(dark));
}

bool Brand::isDark(AppearanceName appearance) {
    return DynamicColor::isDark(appearance);
}

// Defines one accessor for each colour, taking the light value first and the dark one second. The
// static local is built at the first call and lives until the program ends, so callers may keep
// the reference.
#define KORVANE_BRAND_COLOR(name, light, dark)                                                               \
    const DynamicColor& Brand::name() {                                                                      \
        static const DynamicColor c = dynamicColor(light, dark);                                             \
        return c;                                                                                            \
    }

// The accent turns pale in the dark appearance, so onAccent goes from white to nearly black with
// it; change the two together. The assistant and ink colours repeat some of these pairs as entries
// of their own and do not follow a change made here.
KORVANE_BRAND_COLOR(accent, 0x5753D4, 0xA8A6FF)
KORVANE_BRAND_COLOR(accentText, 0x433FBF, 0xC4C3FF)
KORVANE_BRAND_COLOR(onAccent, 0xFFFFFF, 0x0B0B0D)
KORVANE_BRAND_COLOR(danger, 0xC8341F, 0xE04A33)
KORVANE_BRAND_COLOR(warning, 0x9A4A00, 0xF0A040)
KORVANE_BRAND_COLOR(background, 0xFFFFFF, 0x0A0A0A)
KORVANE_BRAND_COLOR(surface, 0xFFFFFF, 0x111111)
KORVANE_BRAND_COLOR(surfaceMuted, 0xF5F5F5, 0x1A1A1A)
KORVANE_BRAND_COLOR(border, 0xE5E5E5, 0x262626)
KORVANE_BRAND_COLOR(textPrimary, 0x0A0A0A, 0xF5F5F5)
KORVANE_BRAND_COLOR(textSecondary, 0x6E6E6E, 0xA0A0A0)
KORVANE_BRAND_COLOR(glyph, 0x525252, 0xB8B8B8)
KORVANE_BRAND_COLOR(assistantAccent, 0x5753D4, 0xA8A6FF)
KORVANE_BRAND_COLOR(assistantAccentText, 0x433FBF, 0xC4C3FF)
KORVANE_BRAND_COLOR(assistantOnAccent, 0xFFFFFF, 0x0B0B0D)
KORVANE_BRAND_COLOR(assistantText, 0x131317, 0xEDEDF1)
KORVANE_BRAND_COLOR(assistantTextSecondary, 0x4C4C56, 0xA6A6B0)
KORVANE_BRAND_COLOR(assistantTextTertiary, 0x64646F, 0x8B8B96)
KORVANE_BRAND_COLOR(assistantBackground, 0xFFFFFF, 0x17171B)
KORVANE_BRAND_COLOR(assistantFill, 0xF4F4F7, 0x141418)
KORVANE_BRAND_COLOR(assistantSurface, 0xFFFFFF, 0x1C1C21)
KORVANE_BRAND_COLOR(assistantBorder, 0xE2E2E7, 0x2A2A31)
KORVANE_BRAND_COLOR(assistantBorderStrong, 0xCDCDD5, 0x3A3A43)
KORVANE_BRAND_COLOR(ink, 0x0A0A0A, 0xF5F5F5)
KORVANE_BRAND_COLOR(inkSecondary, 0x6E6E6E, 0xA0A0A0)
KORVANE_BRAND_COLOR(controlFill, 0xF5F5F5, 0x1A1A1A)
KORVANE_BRAND_COLOR(controlBorder, 0xE5E5E5, 0x262626)
KORVANE_BRAND_COLOR(accentInk, 0x433FBF, 0xC4C3FF)

#undef KORVANE_BRAND_COLOR

const DynamicColor& Brand::highlight() {
    return SystemColor::orange();
}

const DynamicColor& Brand::stage() {
    // The photo viewer stays dark in both appearances.
    static const DynamicColor c(DynamicColor::hex(0x0A0A0A));
    return c;
}

} // namespace korvane
