/*
 * Turns a symbol name into a scalable line drawing. A constant table gives each name an
 * accessibility text and a fragment of SVG; the fragment is wrapped in a header that carries the
 * stroke width, parsed, and handed to the image as a drawing closure. Point size and weight act
 * separately: the first fixes the side of the square, the second the stroke in grid units, which
 * then scales with that side. The existence check and the list of names read the same table as the
 * lookup, so the three agree.
 */
#include "UI/SymbolImage.h"

#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>
#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace korvane {

namespace {

// One row of the table. Both members are plain pointers that own nothing, so they must point at
// text that lives as long as the table does; the rows meet this by using string literals.
struct Symbol {
    // Spoken text for the image, often the action rather than the shape: "trash" reads "Delete"
    // and "xmark" reads "Close". It is not unique, since "film", "video" and "play.rectangle" all
    // read "Video", so it can't serve as a key.
    const char* description;
    // The text is pasted unescaped between the opening and closing svg tags, so it must be
    // well-formed on its own, with every element closed. A shape inherits no fill, a black stroke
    // and round caps and joins from the wrapper, and states only what differs: a solid dot needs
    // both fill="#000" and stroke="none", or the outline would enlarge it with the weight.
    const char* body; // SVG elements on a 24-unit grid; strokes use the symbol's stroke width
};

// Outline shapes are stroked; shapes marked fill="#000" are solid.
const std::map<std::string, Symbol, std::less<>>& symbols() {
    // Built once, on the first call, and constant from then on. The transparent std::less<> lets
    // find() take a string_view without building a std::string. A key listed twice leaves a single
    // entry and raises no error, so check for the name before adding a row. In the paths capitals
    // are absolute and small letters relative, with y growing downwards: "M6 9l6 6 6-6" runs from
    // (6,9) to (12,15) to (18,9). Strokes straddle their path: the circle of radius 9 spans 3 to
    // 21, and a stroke of 3.2 takes it to 1.4 and 22.6, still inside the 24-unit box.
    static const std::map<std::string, Symbol, std::less<>>
        table{
            {"chevron.down", {"Down", R"(<path d="M6 9l6 6 6-6"/>)"}},
            {"chevron.up", {"Up", R"(<path d="M6 15l6-6 6 6"/>)"}},
            {"chevron.left", {"Back", R"(<path d="M15 6l-6 6 6 6"/>)"}},
            {"chevron.backward", {"Back", R"(<path d="M15 6l-6 6 6 6"/>)"}},
            {"chevron.right", {"Forward", R"(<path d="M9 6l6 6-6 6"/>)"}},
            {"chevron.up.chevron.down", {"Choose", R"(<path d="M8 9l4-4 4 4M8 15l4 4 4-4"/>)"}},
            {"arrow.up", {"Up Arrow", R"(<path d="M12 20V4M6 10l6-6 6 6"/>)"}},
            {"arrow.left", {"Left Arrow", R"(<path d="M20 12H4M10 6l-6 6 6 6"/>)"}},
            {"arrow.up.right", {"Open", R"(<path d="M7 17L17 7M9 7h8v8"/>)"}},
            {"arrow.up.forward.app",
             {"Open in App",
              R"(<path d="M11 5H6a1 1 0 0 0-1 1v12a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1v-5M13 11l7-7M15 4h5v5"/>)"}},
            {"arrow.down.to.line", {"Download", R"(<path d="M12 3v13M6 10l6 6 6-6M5 21h14"/>)"}},
            {"arrow.down.circle",
             {"Download", R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v10M8 13l4 4 4-4"/>)"}},
            {"arrow.clockwise",
             {"Reload", R"(<path d="M19 12a7 7 0 1 1-2.05-4.95"/><path d="M19 4v5h-5"/>)"}},
            {"arrow.counterclockwise",
             {"Undo", R"(<path d="M5 12a7 7 0 1 0 2.05-4.95"/><path d="M5 4v5h5"/>)"}},
            {"arrow.trianglehead.2.clockwise",
             {"Sync",
              R"(<path d="M5 11a7 7 0 0 1 12-4.5M19 13a7 7 0 0 1-12 4.5"/><path d="M17 3v4h-4M7 21v-4h4"/>)"}},
            {"arrow.up.left.and.arrow.down.right",
             {"Expand", R"(<path d="M4 10V4h6M4 4l6 6M20 14v6h-6M20 20l-6-6"/>)"}},
            {"plus", {"Add", R"(<path d="M12 5v14M5 12h14"/>)"}},
            {"minus", {"Remove", R"(<path d="M5 12h14"/>)"}},
            {"xmark", {"Close", R"(<path d="M6 6l12 12M18 6L6 18"/>)"}},
            {"checkmark", {"Checkmark", R"(<path d="M5 12.5l4.5 4.5L19 7"/>)"}},
            {"checkmark.circle.fill",
             {"Done",
              R"(<circle cx="12" cy="12" r="10" fill="#000" stroke="none"/><path d="M7.5 12.5l3 3 6-6.5" stroke="#fff"/>)"}},
            {"clock.arrow.circlepath",
             {"History",
              R"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3"/><path d="M4 4v4h4"/><path d="M12 8v4.5l3 2"/>)"}},
            {"circle", {"Circle", R"(<circle cx="12" cy="12" r="9"/>)"}},
            {"ellipsis",
             {"More",
              R"(<circle cx="5" cy="12" r="1.6" fill="#000" stroke="none"/><circle cx="12" cy="12" r="1.6" fill="#000" stroke="none"/><circle cx="19" cy="12" r="1.6" fill="#000" stroke="none"/>)"}},
            {"ellipsis.circle",
             {"More",
              R"(<circle cx="12" cy="12" r="9"/><circle cx="8" cy="12" r="1.2" fill="#000" stroke="none"/><circle cx="12" cy="12" r="1.2" fill="#000" stroke="none"/><circle cx="16" cy="12" r="1.2" fill="#000" stroke="none"/>)"}},
            {"info.circle",
             {"Information",
              R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v6"/><circle cx="12" cy="7.5" r="1.1" fill="#000" stroke="none"/>)"}},
            {"exclamationmark.circle",
             {"Alert",
              R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v6"/><circle cx="12" cy="16.5" r="1.1" fill="#000" stroke="none"/>)"}},
            {"exclamationmark.triangle",
             {"Warning",
              R"(<path d="M12 3.5L2.5 20h19z"/><path d="M12 10v4.5"/><circle cx="12" cy="17.3" r="1" fill="#000" stroke="none"/>)"}},
            {"exclamationmark.triangle.fill",
             {"Warning",
              R"(<path d="M12 3.5L2.5 20h19z" fill="#000"/><path d="M12 10v4.5" stroke="#fff"/><circle cx="12" cy="17.3" r="1" fill="#fff" stroke="none"/>)"}},
            {"exclamationmark.shield",
             {"Security Alert",
              R"(<path d="M12 3l7 3v5c0 5-3 8.5-7 10-4-1.5-7-5-7-10V6z"/><path d="M12 8v5"/><circle cx="12" cy="16" r="1" fill="#000" stroke="none"/>)"}},
            {"checkmark.shield",
             {"Secure",
              R"(<path d="M12 3l7 3v5c0 5-3 8.5-7 10-4-1.5-7-5-7-10V6z"/><path d="M8.5 12l2.5 2.5 4.5-5"/>)"}},
            {"photo",
             {"Photo",
              R"(<rect x="3" y="5" width="18" height="14" rx="2"/><circle cx="8.5" cy="10" r="1.5"/><path d="M3 17l5-5 4 4 3-3 6 6"/>)"}},
            {"photo.on.rectangle",
             {"Photos",
              R"(<rect x="6" y="3" width="15" height="12" rx="2"/><path d="M3 8v10a2 2 0 0 0 2 2h12"/><path d="M6 13l4-4 3 3 2-2 6 5"/>)"}},
            {"photo.on.rectangle.angled",
             {"Photos",
              R"(<rect x="7" y="4" width="14" height="11" rx="2"/><path d="M4 8.5l-1 9 12.5 2.5.5-2"/><path d="M7 13l4-4 3 3 2-2 5 5"/>)"}},
            {"photo.badge.plus",
             {"Add Photo",
              R"(<rect x="3" y="6" width="14" height="12" rx="2"/><path d="M3 16l4-4 3 3 2-2 5 5"/><path d="M20 3v6M17 6h6"/>)"}},
            {"photo.badge.exclamationmark",
             {"Photo Problem",
              R"(<rect x="3" y="6" width="14" height="12" rx="2"/><path d="M3 16l4-4 3 3 2-2 5 5"/><path d="M20.5 3v4"/><circle cx="20.5" cy="9.7" r="0.9" fill="#000" stroke="none"/>)"}},
            {"film",
             {"Video",
              R"(<rect x="4" y="3" width="16" height="18" rx="2"/><path d="M8 3v18M16 3v18M4 8h4M4 12h16M4 16h4M16 8h4M16 16h4"/>)"}},
            {"play.fill", {"Play", R"(<path d="M7 4.5v15l12-7.5z" fill="#000"/>)"}},
            {"pause", {"Pause", R"(<path d="M8 5v14M16 5v14"/>)"}},
            {"speaker.wave.2.fill",
             {"Sound",
              R"(<path d="M3.5 9.5h3L11 5.5v13l-4.5-4h-3z" fill="#000"/><path d="M14.5 9.5a3.5 3.5 0 0 1 0 5M17 7a7 7 0 0 1 0 10"/>)"}},
            {"speaker.slash.fill",
             {"Muted",
              R"(<path d="M3.5 9.5h3L11 5.5v13l-4.5-4h-3z" fill="#000"/><path d="M14.5 9.5l5 5M19.5 9.5l-5 5"/>)"}},
            {"pip.enter",
             {"Picture in Picture",
              R"(<rect x="3" y="5" width="18" height="14" rx="2"/><rect x="12" y="12" width="6.5" height="4.5" rx="1" fill="#000" stroke="none"/>)"}},
            {"pip.exit",
             {"Exit Picture in Picture",
              R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M16.5 15.5l-7-6M9 13.5V9.5h4"/>)"}},
            {"pause.circle", {"Paused", R"(<circle cx="12" cy="12" r="9"/><path d="M10 8.5v7M14 8.5v7"/>)"}},
            {"nosign", {"Not Uploaded", R"(<circle cx="12" cy="12" r="9"/><path d="M5.6 5.6l12.8 12.8"/>)"}},
            {"camera",
             {"Camera",
              R"(<path d="M4 8h3l2-3h6l2 3h3a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1z"/><circle cx="12" cy="13" r="3.5"/>)"}},
            {"folder",
             {"Folder",
              R"(<path d="M3 6a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/>)"}},
            {"folder.badge.plus",
             {"Add Folder",
              R"(<path d="M3 6a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/><path d="M12 10v6M9 13h6"/>)"}},
            {"folder.badge.minus",
             {"Remove Folder",
              R"(<path d="M3 6a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/><path d="M9 13h6"/>)"}},
            {"trash", {"Delete", R"(<path d="M4 7h16M10 4h4M6 7l1 13h10l1-13M10 11v6M14 11v6"/>)"}},
            {"sparkles",
             {"Sparkles",
              R"(<path d="M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8z"/><path d="M18 14l.9 2.1L21 17l-2.1.9L18 20l-.9-2.1L15 17l2.1-.9z"/>)"}},
            {"wand.and.stars",
             {"Magic",
              R"(<path d="M4 20L15 9M13 7l4 4"/><path d="M18 3v3M16.5 4.5h3M20 9v2M19 10h2M9 3v2M8 4h2"/>)"}},
            {"book",
             {"Book",
              R"(<path d="M12 6.5C10 5 7 4.5 3 5v13c4-.5 7 0 9 1.5 2-1.5 5-2 9-1.5V5c-4-.5-7 0-9 1.5zM12 6.5v13"/>)"}},
            {"text.book.closed",
             {"Story",
              R"(<path d="M6 3h12v18H6a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z"/><path d="M4 17a2 2 0 0 1 2-2h12M9 7h6M9 10h4"/>)"}},
            {"sunrise",
             {"Sunrise",
              R"(<path d="M7 17a5 5 0 0 1 10 0M3 17h18M5 21h14M12 4v5M9.5 6.5L12 4l2.5 2.5M4 11l1.5 1.5M20 11l-1.5 1.5"/>)"}},
            {"chart.bar",
             {"Chart", R"(<path d="M4 20h16"/><path d="M6 20v-6h3v6M10.5 20V8h3v12M15 20v-9h3v9"/>)"}},
            {"paperclip",
             {"Attach",
              R"(<path d="M21 11l-9 9a5 5 0 0 1-7-7l9-9a3 3 0 0 1 4.5 4.5l-9 9a1.5 1.5 0 0 1-2-2L15 8"/>)"}},
            {"map", {"Map", R"(<path d="M3 6l6-2 6 2 6-2v14l-6 2-6-2-6 2z"/><path d="M9 4v14M15 6v14"/>)"}},
            {"mappin", {"Pin", R"(<circle cx="12" cy="7" r="3.5"/><path d="M12 10.5V21"/>)"}},
            {"mappin.and.ellipse",
             {"Location",
              R"(<circle cx="12" cy="7" r="3.5"/><path d="M12 10.5V18"/><ellipse cx="12" cy="19" rx="7" ry="2"/>)"}},
            {"internaldrive",
             {"Drive",
              R"(<rect x="3" y="7" width="18" height="10" rx="2"/><path d="M3 13h18"/><circle cx="17" cy="15" r="0.8" fill="#000" stroke="none"/>)"}},
            {"cloud.fill",
             {"Cloud",
              R"(<path d="M7 19h10a4 4 0 0 0 .5-7.97A6 6 0 0 0 6 10a4.5 4.5 0 0 0 1 9z" fill="#000"/>)"}},
            {"icloud.slash",
             {"Offline",
              R"(<path d="M7 19h10a4 4 0 0 0 .5-7.97A6 6 0 0 0 6 10a4.5 4.5 0 0 0 1 9z"/><path d="M4 4l16 16"/>)"}},
            {"square.and.arrow.up",
             {"Share", R"(<path d="M12 3v12M8 7l4-4 4 4"/><path d="M8 11H6v9h12v-9h-2"/>)"}},
            {"square.and.arrow.down",
             {"Save", R"(<path d="M12 3v12M8 11l4 4 4-4"/><path d="M8 9H6v11h12V9h-2"/>)"}},
            {"square.and.pencil",
             {"Compose",
              R"(<path d="M11 4H5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-6"/><path d="M18 3l3 3-9 9H9v-3z"/>)"}},
            {"plus.bubble", {"New Chat", R"(<path d="M4 5h16v11H9l-5 4z"/><path d="M12 8v5M9.5 10.5h5"/>)"}},
            {"questionmark.bubble",
             {"Ask",
              R"(<path d="M4 5h16v11H9l-5 4z"/><path d="M10 9a2 2 0 1 1 2.5 1.9c-.4.2-.5.5-.5.9"/><circle cx="12" cy="13.8" r="0.8" fill="#000" stroke="none"/>)"}},
            {"square.grid.2x2",
             {"Large Grid", R"(<path d="M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z"/>)"}},
            {"square.grid.3x3",
             {"Grid", R"(<rect x="3.5" y="3.5" width="17" height="17" rx="2"/>)"
                      R"(<path d="M9.2 3.5v17M14.8 3.5v17M3.5 9.2h17M3.5 14.8h17"/>)"}},
            {"square.grid.4x3.fill",
             {"Small Grid", R"(<g fill="#000" stroke="none"><path d="M2 5h4v4H2zM7 5h4v4H7zM12 5h4v4h-4z"/>)"
                            R"(<path d="M17 5h4v4h-4zM2 10h4v4H2zM7 10h4v4H7zM12 10h4v4h-4zM17 10h4v4h-4z"/>)"
                            R"(<path d="M2 15h4v4H2zM7 15h4v4H7zM12 15h4v4h-4zM17 15h4v4h-4z"/></g>)"}},
            {"sidebar.trailing",
             {"Sidebar", R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M15 5v14"/>)"}},
            {"eye",
             {"Show",
              R"(<path d="M2 12s3.5-6 10-6 10 6 10 6-3.5 6-10 6S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)"}},
            {"eye.slash",
             {"Hide",
              R"(<path d="M2 12s3.5-6 10-6 10 6 10 6-3.5 6-10 6S2 12 2 12z"/><circle cx="12" cy="12" r="3"/><path d="M4 4l16 16"/>)"}},
            {"doc.on.doc",
             {"Copy",
              R"(<rect x="8" y="8" width="12" height="13" rx="1.5"/><path d="M16 8V4.5A1.5 1.5 0 0 0 14.5 3h-9A1.5 1.5 0 0 0 4 4.5v11A1.5 1.5 0 0 0 5.5 17H8"/>)"}},
            {"doc.text", {"Document", R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 12h6M9 16h6"/>)"}},
            {"list.bullet.clipboard",
             {"List",
              R"(<rect x="5" y="4" width="14" height="17" rx="1.5"/><path d="M9 3h6v3H9zM11 11h5M11 15h5"/><circle cx="8.5" cy="11" r="0.8" fill="#000" stroke="none"/><circle cx="8.5" cy="15" r="0.8" fill="#000" stroke="none"/>)"}},
            {"safari", {"Browser", R"(<circle cx="12" cy="12" r="9"/><path d="M15.5 8.5l-2 5-5 2 2-5z"/>)"}},
            {"star",
             {"Star",
              R"(<path d="M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.9l-5.2 2.7 1-5.8-4.3-4.1 5.9-.8z"/>)"}},
            {"star.fill",
             {"Star",
              R"(<path d="M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.9l-5.2 2.7 1-5.8-4.3-4.1 5.9-.8z" fill="#000"/>)"}},
            {"person", {"Person", R"(<circle cx="12" cy="8" r="4"/><path d="M4 21a8 8 0 0 1 16 0"/>)"}},
            {"lock",
             {"Locked",
              R"(<rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V7a4 4 0 0 1 8 0v4"/>)"}},
            {"lock.fill",
             {"Locked",
              R"(<rect x="5" y="11" width="14" height="10" rx="2" fill="#000"/><path d="M8 11V7a4 4 0 0 1 8 0v4"/>)"}},
            {"key", {"Key", R"(<circle cx="8" cy="15" r="4"/><path d="M11 12l9-9M17 6l3 3M15 8l2 2"/>)"}},
            {"envelope",
             {"Mail", R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 7l9 6 9-6"/>)"}},
            {"clock", {"Clock", R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)"}},
            {"cpu",
             {"Processor",
              R"(<rect x="6" y="6" width="12" height="12" rx="1.5"/><rect x="9.5" y="9.5" width="5" height="5"/><path d="M9 3v3M15 3v3M9 18v3M15 18v3M3 9h3M3 15h3M18 9h3M18 15h3"/>)"}},
            {"scope",
             {"Focus",
              R"(<circle cx="12" cy="12" r="7"/><circle cx="12" cy="12" r="2"/><path d="M12 2v4M12 18v4M2 12h4M18 12h4"/>)"}},
            {"rotate.right",
             {"Rotate",
              R"(<path d="M14 4h-4a6 6 0 0 0-6 6v4"/><path d="M11 1l3 3-3 3"/><rect x="8" y="12" width="12" height="9" rx="1.5"/>)"}},
            {"archivebox",
             {"Archive",
              R"(<rect x="3" y="4" width="18" height="5" rx="1"/><path d="M5 9v10a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V9M10 13h4"/>)"}},
            {"rectangle.stack.badge.plus",
             {"Add to Collection",
              R"(<rect x="3" y="9" width="14" height="11" rx="2"/><path d="M5 6h10M7 3h6"/><path d="M20 11v6M17 14h6"/>)"}},
            {"line.3.horizontal.decrease", {"Filter", R"(<path d="M4 7h16M7 12h10M10 17h4"/>)"}},
            {"magnifyingglass",
             {"Search", R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L21 21"/>)"}},
            {"wifi.slash",
             {"No Network",
              R"(<path d="M2 9a15 15 0 0 1 20 0M5.5 12.5a10 10 0 0 1 13 0M9 16a5 5 0 0 1 6 0"/><circle cx="12" cy="19.5" r="1" fill="#000" stroke="none"/><path d="M3 3l18 18"/>)"}},
            {"dot.radiowaves.left.and.right",
             {"Broadcast",
              R"(<circle cx="12" cy="12" r="1.6" fill="#000" stroke="none"/><path d="M8 8.5a5 5 0 0 0 0 7M16 8.5a5 5 0 0 1 0 7M5 5.5a9.5 9.5 0 0 0 0 13M19 5.5a9.5 9.5 0 0 1 0 13"/>)"}},
            {"battery.50",
             {"Battery",
              R"(<rect x="2.5" y="7" width="17" height="10" rx="2"/><path d="M22 10.5v3"/><rect x="5" y="9.5" width="6" height="5" fill="#000" stroke="none"/>)"}},
            {"gauge.with.dots.needle.50percent",
             {"Gauge",
              R"(<path d="M4 17a8 8 0 1 1 16 0"/><path d="M12 17V9"/><circle cx="12" cy="17" r="1.5" fill="#000" stroke="none"/>)"}},
            {"sun.horizon.fill",
             {"Sunrise",
              R"(<path d="M6.5 17a5.5 5.5 0 0 1 11 0z" fill="#000"/><path d="M2 20h20M12 4v3M4.5 9.5l2 1.5M19.5 9.5l-2 1.5"/>)"}},
            {"person.crop.circle",
             {"Account",
              R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="10" r="3"/><path d="M6.5 18.5a6.5 6.5 0 0 1 11 0"/>)"}},
            {"gearshape",
             {"Settings",
              R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/>)"}},
            {"gearshape.2",
             {"Settings",
              R"(<circle cx="9" cy="10" r="2.5"/><path d="M9 4.5v2M9 13.5v2M3.5 10h2M12.5 10h2M5.1 6.1l1.4 1.4M11.5 12.5l1.4 1.4M5.1 13.9l1.4-1.4M11.5 7.5l1.4-1.4"/><circle cx="17" cy="17" r="1.8"/><path d="M17 13v1.5M17 19.5V21M13 17h1.5M19.5 17H21"/>)"}},
            {"slider.horizontal.3",
             {"Settings",
              R"(<path d="M3 6h18M3 12h18M3 18h18"/><circle cx="8" cy="6" r="2" fill="#000"/><circle cx="15" cy="12" r="2" fill="#000"/><circle cx="10" cy="18" r="2" fill="#000"/>)"}},
            {"video",
             {"Video", R"(<rect x="3" y="6" width="13" height="12" rx="2"/><path d="M16 10l5-3v10l-5-3"/>)"}},
            {"doc.richtext",
             {"Document", R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 11h6M9 14h6M9 17h4"/>)"}},
            {"play.rectangle",
             {"Video", R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M10 9v6l5-3z"/>)"}},
            {"rectangle.stack",
             {"Journey", R"(<rect x="4" y="9" width="16" height="11" rx="2"/><path d="M6 6h12M8 3h8"/>)"}},
            {"person.2",
             {"People",
              R"(<circle cx="9" cy="8" r="3"/><path d="M3 19a6 6 0 0 1 12 0M16 5a3 3 0 0 1 0 6M18 14a5 5 0 0 1 3 5"/>)"}},
            {"wrench.and.screwdriver",
             {"Tool",
              R"(<path d="M14.5 6.5a4 4 0 0 0 5 5L12 19a2 2 0 0 1-3-3z"/><path d="M4 4l6 6M3 7l4-4"/>)"}},
            {"mappin.circle",
             {"Place",
              R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="10" r="2.5"/><path d="M12 12.5V17"/>)"}},
            {"tray.and.arrow.up",
             {"Uploads", R"(<path d="M3 14h5l1 3h6l1-3h5v6H3z"/><path d="M12 3v10M8 7l4-4 4 4"/>)"}},
        };
    // Each call returns the same map, which is what allows an iterator from one call to be
    // compared with end() from another. References and iterators into it stay valid because
    // nothing changes it after it is built.
    return table;
}

} // namespace

// The square is 1.2 times the point size, rounded to the nearest half unit. There is no lower
// bound: zero gives an empty square and a negative size a negative side, so callers pass a
// positive size.
double SymbolImage::side(double pointSize) {
    // Doubling before the rounding and halving after it is what gives steps of 0.5. For 13 points:
    // 13 * 1.2 = 15.6, doubled 31.2, rounded 31, halved 15.5. For 10 points the side is exactly
    // 12.
    return std::round(pointSize * 1.2 * 2) / 2;
}

double SymbolImage::strokeWidth(FontWeight weight) {
    // A regular symbol at 24 units carries a stroke of 1.8; each weight step thickens it as
    // a font's stems thicken.
    struct Step {
        // On the same scale as FontWeight's own value, because the search below subtracts one from
        // the other.
        double weight;
        // Measured on the 24-unit grid, not in points or pixels, so this table needs no entry per
        // size.
        double stroke;
    };
    // The array size must match the number of rows. A row too many fails to compile, but a row too
    // few would be filled with zeros, and a weight near zero could then match it and get a stroke
    // of 0. The rows run from the thinnest stroke to the thickest, which also decides ties in the
    // search.
    static constexpr std::array<Step, 9> steps{{{FontWeight::ultraLightValue, 1.0},
                                                {FontWeight::thinValue, 1.2},
                                                {FontWeight::lightValue, 1.5},
                                                {FontWeight::regularValue, 1.8},
                                                {FontWeight::mediumValue, 2.0},
                                                {FontWeight::semiboldValue, 2.3},
                                                {FontWeight::boldValue, 2.6},
                                                {FontWeight::heavyValue, 2.9},
                                                {FontWeight::blackValue, 3.2}}};
    // Starts at the regular stroke, which is also the answer when no row can win: a weight that is
    // not a number fails each comparison below and leaves 1.8 in place.
    double best = 1.8;
    // Larger than any real distance between weights, so the first row replaces it and the search
    // goes on from there.
    double distance = 1e9;
    for (const Step& s : steps) {
        // The strict comparison keeps the earlier row on a tie, so a weight exactly halfway
        // between two neighbouring rows gets the thinner stroke. An exact match brings the
        // distance to 0, which no later row can beat.
        if (std::abs(s.weight - weight.value) < distance) {
            distance = std::abs(s.weight - weight.value);
            best = s.stroke;
        }
    }
    return best;
}

// Builds a new image on each call: the row is looked up, its SVG assembled and parsed, and the
// result wrapped at the size side() gives. Nothing is kept between calls, so code that needs the
// same symbol often should hold on to the image. The only empty result is for a name that is not
// in the table; size and weight are not checked here.
std::optional<Image> SymbolImage::named(std::string_view name, double pointSize, FontWeight weight) {
    auto it = symbols().find(name);
    // Names match exactly, including case and dots. An empty or misspelt name ends here, before
    // any SVG is built.
    if (it == symbols().end()) {
        return std::nullopt;
    }
    // The weight is filled in on the header alone, before the body is appended, so a percent sign
    // in a body would not be taken for a placeholder. A plain %1 writes the number with a decimal
    // point in any locale, as SVG requires: semibold becomes stroke-width="2.3". The header gives
    // a viewBox but no width or height, which leaves the final size to the rectangle used when
    // drawing.
    QString svg =
        QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )"
                       R"(stroke="#000" stroke-width="%1" stroke-linecap="round" stroke-linejoin="round">)")
            .arg(strokeWidth(weight)) +
        QString::fromUtf8(it->second.body) + QStringLiteral("</svg>");
    // The conversion to bytes matters: QSvgRenderer reads a QByteArray as the document itself but
    // takes a QString for a file name. The renderer is a QObject and can't be copied, so a shared
    // pointer holds it; it gets no parent, which leaves the shared pointer as its only owner.
    auto renderer = std::make_shared<QSvgRenderer>(svg.toUtf8());
    double s = side(pointSize);
    // The closure takes its own share of the renderer, which therefore outlives this call and goes
    // with the last copy of the closure. Drawing does not parse again: render() maps the 24-unit
    // box onto the rectangle it is given, so the lines are drawn as vectors at that size. The size
    // passed is square like the box, which keeps the shapes in proportion.
    Image image = Image::drawn(QSizeF(s, s), true,
                               [renderer](QPainter& p, const QRectF& r) { renderer->render(&p, r); });
    // Set for each symbol from its row, in English as the table has it; a caller wanting a more
    // specific or translated text has to replace it on the image.
    image.setAccessibilityDescription(it->second.description);
    return image;
}

// True exactly when named() would return an image for the same name. It only searches the table
// and parses nothing, so it is the cheaper way to test a name.
bool SymbolImage::exists(std::string_view name) {
    return symbols().find(name) != symbols().end();
}

// Returns copies in the map's order, not the order the rows are written in. Names sort by
// character, with the dot before letters and digits: "archivebox" comes first, and "person" is
// followed by "person.2" and then "person.crop.circle". Symbols that share a drawing are listed
// under each name, as "chevron.left" and "chevron.backward" are.
std::vector<std::string> SymbolImage::names() {
    std::vector<std::string> out;
    for (auto& [name, s] : symbols()) {
        out.push_back(name);
    }
    return out;
}

} // namespace korvane
