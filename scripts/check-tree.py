#!/usr/bin/env python3
"""Checks the tree's rules before anything is built; every finding names its file and line.

- Field libraries are reached only through their one wrapper: ICU only in platform/Text,
  OpenSSL only in platform/Crypto and platform/Networking, FFmpeg only in platform/Media, libvips
  and LibRaw and exiv2 only in platform/Imaging, md4c only in KorvaneApp/Widgets/MarkdownInline, Qt
  Widgets and QtDBus only in platform/UI, platform/Desktop and KorvaneApp (tests and test
  support follow the module they test).
- Every module names in its CMakeLists.txt each project module and library it includes, as
  PUBLIC when one of its headers includes it and PRIVATE otherwise, and nothing it does not use.
- The subfolders of a module include each other without a cycle (platform modules' too).
- Headers in a module's internal/ folder are included only by the module and its tests.
- Ranks: every module and every subfolder of the system's modules includes and links only what
  the table in scripts/tree-ranks.py lets it (nothing upward, nothing sideways, no screen folder
  from a model folder, no feature from a framework folder, no Qt Widgets in a model folder), and
  each module's README says the same in its "Depends on" line, its folder table's "may include"
  column or its subfolders' own "May include" lines.
- No product code changes letter case through the C library (toupper, tolower and their wide
  forms): they follow the process's locale, which Qt sets from the environment. ASCII case goes
  through platform/Text/ASCIICase.h, text a person reads through Text.h's Unicode forms. Tests may
  call them to show that a locale is in force.
- Names are Linux and Qt words: no file under src, platform, testing, tests or bench, and no name in
  their code or its texts, carries a word of the platform the design came from (Mac, Notch, Dock,
  ViewController, AppDelegate, StatusItem, MenuBar, Aqua, Vibrant, UserDefaults, MainActor,
  LoginItem) in any case, as a word of the name (notch_, showsNotch and KORVANE_NOTCH_HELPER carry
  one, machine none); what must keep its spelling (stored keys, wire names, Qt's own names) stands
  in ALLOWED with its reason. A section of a file is marked `// ---- name ----`, never `// MARK:`.
- Work an object starts lives as long as the object: no task in src is started and dropped (a
  bare or `(void)` `spawn(`: it goes through the owner's `Lifetime` or a kept `Task`), and no
  `alive_` flag stands in for one. Every `catch (...)` in src and platform says why beside it (a
  comment) unless it rethrows or hands the exception on, and one whose `try` awaits lets a
  cancellation pass: it rethrows, hands the exception on, follows a `catch` of
  CancellationError, or its reason says why a cancellation ends there (a way out that must go on).

Usage: check-tree.py [--graph] [ROOT]
  --graph  prints the graph of modules and subfolders by rank, with the edges the tree uses.
"""
import fnmatch
import os
import re
import subprocess
import sys
from collections import defaultdict

ARGS = [a for a in sys.argv[1:] if a != "--graph"]
GRAPH = "--graph" in sys.argv[1:]
ROOT = os.path.abspath(ARGS[0] if ARGS else os.path.join(os.path.dirname(__file__), ".."))
QT_INCLUDE = "/usr/include/x86_64-linux-gnu/qt6"

findings = []


def finding(path, line, text):
    # A place may break one rule for several reasons found by different passes: say it once.
    line = f"{path}:{line}: {text}"
    if line not in findings:
        findings.append(line)


def tracked_sources():
    out = subprocess.check_output(["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard"], text=True)
    return sorted(f for f in out.split("\n") if re.search(r"\.(h|cpp)$", f) and os.path.isfile(os.path.join(ROOT, f)))


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def includes(path):
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


# Which Qt module each Qt header belongs to, read off the installed headers.
qt_module_of = {}
if os.path.isdir(QT_INCLUDE):
    for module in os.listdir(QT_INCLUDE):
        folder = os.path.join(QT_INCLUDE, module)
        if os.path.isdir(folder):
            for header in os.listdir(folder):
                qt_module_of.setdefault(header, module)


def qt_module(name):
    head = name.split("/")[0]
    if head.startswith("Qt") and "/" in name:
        return head
    return qt_module_of.get(name)


# Module folders: where each module's code lives and who it belongs to for the wrapper rules.
def module_of(path):
    parts = path.split("/")
    if parts[0] in ("platform", "src", "tests") and len(parts) > 2:
        return parts[1]
    if parts[0] == "testing":
        # A folder of its own under testing/ (testing/qt, testing/client) is a library of its own.
        if len(parts) > 2 and os.path.isfile(os.path.join(ROOT, "testing", parts[1], "CMakeLists.txt")):
            return "testing" + parts[1][:1].upper() + parts[1][1:]
        return "testing"
    if parts[0] == "bench":
        return "bench"
    return None


FFMPEG_HEADERS = ("libavformat/", "libavcodec/", "libavutil/", "libswscale/", "libswresample/", "libavfilter/",
                  "libavdevice/", "libpostproc/")

WRAPPERS = [
    ("ICU", lambda kind, name: kind == "<" and name.startswith("unicode/"), {"Text"}),
    ("FFmpeg", lambda kind, name: kind == "<" and name.startswith(FFMPEG_HEADERS), {"Media"}),
    ("libvips", lambda kind, name: kind == "<" and name.startswith("vips/"), {"Imaging"}),
    ("LibRaw", lambda kind, name: kind == "<" and name.startswith("libraw/"), {"Imaging"}),
    ("exiv2", lambda kind, name: kind == "<" and name.startswith("exiv2/"), {"Imaging"}),
    ("libsecret", lambda kind, name: kind == "<" and name.startswith("libsecret/"), {"Keychain"}),
    ("libgeonames", lambda kind, name: kind == "<" and name.startswith("geonames/"), {"Places"}),
    ("OpenSSL", lambda kind, name: kind == "<" and name.startswith("openssl/"), {"Crypto", "Networking", "testing"}),
    ("Qt Widgets", lambda kind, name: kind == "<" and qt_module(name) in ("QtWidgets", "QtSvgWidgets", "QtMultimediaWidgets"),
     {"UI", "Desktop", "KorvaneApp", "testingQt"}),
    ("QtDBus", lambda kind, name: kind == "<" and qt_module(name) == "QtDBus", {"UI", "Desktop", "KorvaneApp"}),
]

# Libraries reached from one file of a module only: (library, matches, the files allowed).
FILE_WRAPPERS = [
    ("md4c", lambda kind, name: kind == "<" and name.startswith("md4c"), {"src/KorvaneApp/Widgets/MarkdownInline.cpp"}),
]

# A library's headers, by the CMake target that provides them.
EXTERNAL = [
    (lambda n: n.startswith("boost/"), "Boost::headers"),
    (lambda n: n.startswith("curl/"), "CURL::libcurl"),
    (lambda n: n.startswith("openssl/"), "OpenSSL::"),
    (lambda n: n.startswith("unicode/"), "PkgConfig::ICU"),
    (lambda n: n.startswith(FFMPEG_HEADERS), "PkgConfig::FFMPEG"),
    (lambda n: n.startswith("vips/"), "PkgConfig::VIPS"),
    (lambda n: n.startswith("libraw/"), "LibRaw::LibRaw"),
    (lambda n: n.startswith("exiv2/"), "PkgConfig::EXIV2"),
    (lambda n: n.startswith("libsecret/"), "PkgConfig::LIBSECRET"),
    (lambda n: n.startswith("geonames/"), "PkgConfig::GEONAMES"),
    (lambda n: n.startswith("md4c"), "PkgConfig::MD4C"),
    (lambda n: n == "yaml.h", "PkgConfig::YAML"),
    (lambda n: n == "sqlite3.h", "PkgConfig::SQLITE3"),
    (lambda n: n.startswith("libssh2"), "libssh2::libssh2"),
    (lambda n: n.startswith("gtest/") or n.startswith("gmock/"), "GTest::"),
]
# Qt's modules bring the ones under them.
QT_BRINGS = {"Widgets": {"Gui", "Core"}, "Gui": {"Core"}, "Svg": {"Gui", "Core"}, "Test": {"Core"},
             "DBus": {"Core"}, "Multimedia": {"Gui", "Core", "Network"}}


def check_wrappers(files):
    for path in files:
        owner = module_of(path)
        if owner is None:
            continue
        for number, kind, name in includes(path):
            # A module's internal/ headers are its own and its tests'.
            parts = name.split("/")
            if kind == '"' and "internal" in parts[1:-1] and parts[0] != owner:
                finding(path, number, f"{name} is internal to {parts[0]}")
            for library, matches, allowed in WRAPPERS:
                if matches(kind, name) and owner not in allowed:
                    finding(path, number, f"{library} is reached only through its wrapper ({', '.join(sorted(allowed))}): <{name}>")
            for library, matches, allowed in FILE_WRAPPERS:
                if matches(kind, name) and path not in allowed:
                    finding(path, number, f"{library} is reached only through its wrapper ({', '.join(sorted(allowed))}): <{name}>")


LOCALE_CASE = re.compile(r"(?<![A-Za-z0-9_.>])(?:std::)?(?:to(?:w?upper|w?lower))\s*\(")


def check_locale_case(files):
    for path in files:
        if not path.startswith(("src/", "platform/", "testing/")):
            continue
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                code = line.split("//", 1)[0]
                if LOCALE_CASE.search(code):
                    finding(path, number, "letter case through the C library follows the locale: use Text/ASCIICase.h or Text.h")


# The words of the platform the design came from, as the words of a name (any case, plural
# and past forms too): "notch_", "showsNotch" and "KORVANE_NOTCH_HELPER" carry one, "machine" none.
HOUSE_WORDS = [tuple(w.split()) for w in (
    "mac", "notch", "dock", "view controller", "app delegate", "status item", "menu bar", "aqua", "vibrant",
    "user defaults", "main actor", "login item")]
# What keeps its spelling, each for its reason. A text listed here is taken out of the line before its
# names are read; one with a path is taken out only there.
ALLOWED = [
    ("thisMac.showsMenuBarItem", None, "a key stored in the user's preferences: renamed, the setting is lost"),
    ("thisMac.showsNotch", None, "a key stored in the user's preferences: renamed, the setting is lost"),
    ("thisMac.showsDockProgress", None, "a key stored in the user's preferences: renamed, the setting is lost"),
    ("app.korvane.mac", None, "the suite the earlier desktop program stored, read when its settings move over"),
    ("MacLibrary", None, "a GraphQL operation name the service speaks"),
    ("MacPhoto", None, "a GraphQL operation name the service speaks"),
    ("MacArchiveImages", None, "a GraphQL operation name the service speaks"),
    ("QMenuBar", None, "Qt's own class"),
    ("setMenuBar", None, "Qt's own QMainWindow::setMenuBar"),
    ("menuBar", None, "Qt's own QMainWindow::menuBar, and the accessors of a QMenuBar named after it"),
    ("/MenuBar", None, "the D-Bus object path of the tray icon's menu, which the desktop's tray has been told"),
    ("notch", "src/KorvaneApp/Surfaces/UploadIslandGeometry.h",
     "Style::notch, the shape of a screen with a cut-out at its top edge, named by that shape"),
    ("Style::notch", None, "the shape of a screen with a cut-out at its top edge, named by that shape"),
    ("Mac OS X", None, "the words of a browser's user agent, which name the system a device runs"),
    ("macOS", None, "the system a signed-in device runs, as its owner reads it"),
    ("This Mac", None, "the service's own text, which the sidebar rewrites in this computer's words"),
    ("this Mac", None, "the service's own text, which the sidebar rewrites in this computer's words"),
    ("panel_dock", None, "tint2's own setting, in the test session's panel"),
    ("mac", "src/KorvaneHome/*", "the name the other desktop program gives its log files"),
    ("mac", "tests/KorvaneHome/*", "the name the other desktop program gives its log files"),
    ("MAC", "tests/KorvaneApp/Entry/AdvancedSettingsPaneTests.cpp",
     "the other desktop program's log files in capitals, which the match of names must still see"),
    ("macAddress", None, "a network card's MAC address, as the camera reports it"),
    ("mac", "platform/UI/Font.cpp", "a font's Macintosh name record, named by its platform identifier"),
]
# An SSH message authentication code is a MAC too.
SSH_MAC = re.compile(r"\b(?:mac|MAC|negotiatedMAC|MACs|LIBSSH2_METHOD_MAC_CS|LIBSSH2_METHOD_MAC_SC|\w*ThenMAC\w*)\b")
SSH_PATHS = ("src/KorvaneSFTP/", "platform/Networking/", "tests/KorvaneSFTP/", "bench/SFTPUploadBench.cpp")
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
WORD = re.compile(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+")


def house_word(name):
    """The platform word a name carries, or None."""
    words = [w.lower() for w in WORD.findall(name)]
    for phrase in HOUSE_WORDS:
        n = len(phrase)
        for k in range(len(words) - n + 1):
            *head, last = words[k:k + n]
            if head == list(phrase[:-1]) and last in (phrase[-1], phrase[-1] + "s", phrase[-1] + "es",
                                                        phrase[-1] + "ed"):
                return " ".join(phrase)
    return None


# A line that holds none of the words' first letters in a row is passed over at once.
HOUSE_HINT = re.compile("|".join(sorted({p[0][:4] for p in HOUSE_WORDS})), re.IGNORECASE)
ALLOWED_TEXT = [(re.compile(r"(?<![\w.])" + re.escape(text) + r"(?![\w])"), where) for text, where, _ in ALLOWED]


LITERAL_OR_COMMENT = re.compile(r'R"(?P<d>[^()\\\s]{0,16})\((?:.|\n)*?\)(?P=d)"|"(?:\\.|[^"\\\n])*"'
                                r"|(?<![0-9A-Za-z_])'(?:\\.|[^'\\\n])+'|//[^\n]*|/\*(?:.|\n)*?\*/")


def without_comments(text):
    """The text with its comments blanked (their line breaks kept) and its literals as they are."""
    return LITERAL_OR_COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)) if m.group(0).startswith("/") else m.group(0),
                                  text)


def without_allowed(path, line):
    line = re.sub(r"\\.", " ", line)  # an escape (the n of \n) is no part of the name after it
    for pattern, where in ALLOWED_TEXT:
        if where is None or fnmatch.fnmatch(path, where):
            line = pattern.sub(" ", line)
    if path.startswith(SSH_PATHS):
        line = SSH_MAC.sub(" ", line)
    return line


def check_house_words(files):
    out = subprocess.check_output(["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard"], text=True)
    for path in out.split("\n"):
        if path.startswith(("src/", "platform/", "testing/", "tests/", "bench/")) and house_word(
                os.path.splitext(os.path.basename(path))[0]):
            finding(path, 1, "a file name keeps a word of the platform the design came from: name it in Linux and Qt words")
    for path in files:
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for number, line in enumerate(text.split("\n"), 1):
            if line.lstrip().startswith("// MARK:"):
                finding(path, number, "a section is marked // ---- name ----")
        if not path.startswith(("src/", "platform/", "testing/", "tests/", "bench/")):
            continue
        # Names in the code and in its texts (stored keys and wire names are names too); comments are prose.
        if not HOUSE_HINT.search(text):
            continue
        for number, line in enumerate(without_comments(text).split("\n"), 1):
            if not HOUSE_HINT.search(line):
                continue
            for name in NAME.findall(without_allowed(path, line)):
                if HOUSE_HINT.search(name) and house_word(name):
                    finding(path, number, f"{name} keeps a word of the platform the design came from: name it in Linux and Qt words")


DROPPED_WORK = re.compile(r"\(void\)\s*spawn\(|^\s*spawn\(|alive_")


def code_and_comments(text):
    """The text with string and character literals emptied and comments blanked (kept apart, by
    line), so that braces and words are those of the code."""
    code, comments = [], defaultdict(str)
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            comments[line] += text[i:end]
            code.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            chunk = text[i:end]
            for k, part in enumerate(chunk.split("\n")):
                comments[line + k] += part
            line += chunk.count("\n")
            code.append(re.sub(r"[^\n]", " ", chunk))
            i = end
        elif c in "\"'" and not (c == "'" and text[i - 1:i].isalnum()):
            raw = re.match(r'R"([^(]*)\(', text[i:]) if c == '"' and text[i - 1:i] == "R" else None
            if raw:
                end = text.find(")" + raw.group(1) + '"', i)
                end = n if end < 0 else end + len(raw.group(1)) + 2
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                end = min(j + 1, n)
            chunk = text[i:end]
            line += chunk.count("\n")
            code.append(c + re.sub(r"[^\n]", " ", chunk[1:-1]) + c if len(chunk) > 1 else chunk)
            i = end
        else:
            if c == "\n":
                line += 1
            code.append(c)
            i += 1
    return "".join(code), comments


def block_end(code, open_at):
    depth = 0
    for k in range(open_at, len(code)):
        if code[k] == "{":
            depth += 1
        elif code[k] == "}":
            depth -= 1
            if depth == 0:
                return k
    return len(code) - 1


CATCH = re.compile(r"\bcatch\s*\(([^)]*)\)\s*\{")
TRY = re.compile(r"\btry\s*\{")


def check_owned_work(files):
    for path in files:
        if not path.startswith(("src/", "platform/")):
            continue
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        code, comments = code_and_comments(text)
        line_of = lambda at: code.count("\n", 0, at) + 1
        if path.startswith("src/"):
            for number, line in enumerate(code.split("\n"), 1):
                if DROPPED_WORK.search(line):
                    finding(path, number, "work started and dropped: start it in the owner's Lifetime (or keep its Task)")
        # Each try's clauses in order, so that a catch-all knows what was caught before it.
        tries = []
        for t in TRY.finditer(code):
            at = block_end(code, t.end() - 1)
            body = code[t.end():at]
            clauses = []
            rest = at + 1
            while True:
                m = CATCH.match(code, len(code[:rest]) + len(code[rest:]) - len(code[rest:].lstrip()))
                if not m:
                    break
                end = block_end(code, m.end() - 1)
                clauses.append((m.start(), m.group(1).strip(), code[m.end():end], line_of(m.start()), line_of(end)))
                rest = end + 1
            tries.append((body, clauses))
        for body, clauses in tries:
            for k, (start, caught, block, first, last) in enumerate(clauses):
                if caught != "...":
                    continue
                handed_on = re.search(r"\bthrow\b|current_exception|isCancell", block)
                reason = any(comments.get(n) for n in range(first, last + 1))
                if not handed_on and not reason:
                    finding(path, first, "catch (...) without its reason beside it: say why every failure may end here")
                cancellation_first = any("CancellationError" in c for _, c, _, _, _ in clauses[:k])
                # A way out that must go on (closing what is left) may end a cancellation here,
                # when its reason says so.
                says_so = any(re.search(r"cancel", comments.get(n, ""), re.I) for n in range(first, last + 1))
                if "co_await" in body and not handed_on and not cancellation_first and not says_so:
                    finding(path, first, "catch (...) around an await swallows cancellation: let CancellationError pass")


def cmake_lists():
    out = subprocess.check_output(["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard"], text=True)
    return sorted(f for f in out.split("\n") if f.endswith("/CMakeLists.txt") and os.path.isfile(os.path.join(ROOT, f)))


CALL = re.compile(r"korvane_library\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)


def declared_libraries():
    """name -> (folder, {dep: (scope, line)}, cmake path)"""
    modules = {}
    # A library may sit in a folder below a module's (src/KorvaneApp/Runtime, testing/qt).
    for cmake_path in cmake_lists():
        if not cmake_path.startswith(("platform/", "src/", "testing/")) and cmake_path != "testing/CMakeLists.txt":
            continue
        folder = cmake_path.rsplit("/", 1)[0]
        text = open(os.path.join(ROOT, cmake_path), encoding="utf-8").read()
        m = CALL.search(text)
        if not m:
            continue
        deps = {}
        scope = None
        line = text[: m.start()].count("\n") + 1
        for token in re.finditer(r"\S+|\n", m.group(2)):
            word = token.group(0)
            if word == "\n":
                line += 1
            elif word in ("PUBLIC", "PRIVATE"):
                scope = word
            elif word == "SOURCES":
                break
            elif not word.startswith("$") and not word.startswith('"'):
                deps[word] = (scope, line)
        modules[m.group(1)] = (folder, deps, cmake_path)
    return modules


def include_target(inc, names):
    """The library whose header a quoted include names: "KorvaneApp/Widgets/X.h" is KorvaneAppWidgets's
    and "testing/qt/X.h" testingQt's where those are libraries of their own, else the first part's."""
    parts = inc.split("/")
    if len(parts) > 2:
        nested = parts[0] + parts[1][:1].upper() + parts[1][1:]
        if nested in names:
            return nested
    if len(parts) > 1 and parts[0] in names:
        return parts[0]
    return None


def check_dependencies(files):
    modules = declared_libraries()
    lists = cmake_lists()
    names = set(modules)
    for name, (folder, deps, cmake) in modules.items():
        for dep, (scope, line) in deps.items():
            if scope is None:
                finding(cmake, line, f"{name}: say PUBLIC or PRIVATE before {dep}")
        # A folder below with a CMakeLists.txt of its own (a library, or a test program such as
        # testing/cli) is built on its own, as korvane_library leaves it out too.
        nested = sorted({f.rsplit("/", 1)[0] + "/" for f in lists if f.startswith(folder + "/")
                         and f.rsplit("/", 1)[0] != folder})
        own = [f for f in files if f.startswith(folder + "/") and not any(f.startswith(n) for n in nested)]
        used = {}  # dep -> (in a header?, first place)
        generated = name == "KorvaneGraphQL"

        def use(dep, path, number):
            header = path.endswith(".h")
            was = used.get(dep)
            if was is None or (header and not was[0]):
                used[dep] = (header, f"{path}:{number}")

        for path in own:
            for number, kind, inc in includes(path):
                target = include_target(inc, names) if kind == '"' else None
                if target is not None:
                    if target != name:
                        use(target, path, number)
                    continue
                if kind != "<":
                    continue
                qt = qt_module(inc)
                if qt and qt.startswith("Qt"):
                    use("Qt6::" + qt[2:], path, number)
                    continue
                for matches, target in EXTERNAL:
                    if matches(inc):
                        use(target, path, number)
                        break

        def provides(dep, target):
            return (dep == target or (target.endswith("::") and dep.startswith(target))
                    or (target == "PkgConfig::ICU" and dep.startswith("PkgConfig::") and "ICU" in dep)
                    or (target.startswith("Qt6::") and dep.startswith("Qt6::")
                        and target[5:] in QT_BRINGS.get(dep[5:], ())))

        def declared(target):
            return next((dep for dep in deps if provides(dep, target)), None)

        satisfied = {}  # dep -> (in a header?, first place)
        for target, (header, place) in sorted(used.items()):
            providers = [dep for dep in deps if provides(dep, target)]
            if not providers:
                path, number = place.rsplit(":", 1)
                finding(path, number, f"{name} uses {target} but {cmake} does not link it")
                continue
            # A Qt module that only comes along with another one does not justify its own link.
            direct = [dep for dep in providers if not (dep.startswith("Qt6::") and dep != target)]
            for dep in direct:
                was = satisfied.get(dep)
                if was is None or (header and not was[0]):
                    satisfied[dep] = (header, place)
        for dep, (header, place) in sorted(satisfied.items()):
            scope, line = deps[dep]
            if header and scope != "PUBLIC":
                finding(cmake, line, f"{name}: {dep} is included by a public header ({place}), so it is PUBLIC")
            if not header and scope == "PUBLIC":
                finding(cmake, line, f"{name}: {dep} is used only by sources ({place}), so it is PRIVATE")
        for dep, (scope, line) in deps.items():
            if dep in satisfied or dep.startswith("Threads::") or dep == "korvane_warnings":
                continue
            if generated and dep in names:
                continue  # the generated sources include what they need; they are not in git
            finding(cmake, line, f"{name}: {dep} is linked but nothing in {folder} includes it")


def check_subfolder_cycles(files):
    for module_dir in ("platform", "src"):
        for module in sorted(os.listdir(os.path.join(ROOT, module_dir))):
            prefix = f"{module_dir}/{module}/"
            edges = defaultdict(dict)  # from -> to -> place
            for path in files:
                if not path.startswith(prefix):
                    continue
                rest = path[len(prefix):].split("/")
                if len(rest) < 2:
                    continue
                here = rest[0]
                for number, kind, inc in includes(path):
                    parts = inc.split("/")
                    if kind == '"' and parts[0] == module and len(parts) > 2 and parts[1] != here:
                        edges[here].setdefault(parts[1], f"{path}:{number}")
            # Depth-first search for a cycle; report the edges that close it.
            state = {}

            def visit(node, trail):
                state[node] = 1
                for target, place in sorted(edges[node].items()):
                    if state.get(target) == 1:
                        cycle = trail[trail.index(target):] + [target] if target in trail else [node, target]
                        path, number = place.rsplit(":", 1)
                        finding(path, number, f"{module}: subfolders include each other in a cycle: {' -> '.join(cycle)}")
                    elif state.get(target) is None:
                        visit(target, trail + [target])
                state[node] = 2

            for node in sorted(edges):
                if state.get(node) is None:
                    visit(node, [node])

# ---- Ranks -------------------------------------------------------------------------------------

QT_WIDGET_MODULES = ("QtWidgets", "QtSvgWidgets", "QtMultimediaWidgets")
WIDGET_LINKS = ("Qt6::Widgets", "Qt6::SvgWidgets", "Qt6::MultimediaWidgets")
TOP = "(top)"


def load_table():
    """The table of ranks: the tree's own scripts/tree-ranks.py, else the one beside this script."""
    path = os.path.join(ROOT, "scripts", "tree-ranks.py")
    if not os.path.isfile(path):
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tree-ranks.py")
    table = {}
    with open(path, encoding="utf-8") as f:
        source = f.read()
    exec(compile(source, path, "exec"), table)
    shown = os.path.relpath(path, ROOT) if path.startswith(ROOT + os.sep) else path
    return (table["MODULES"], table["SUBFOLDERS"], table.get("KINDS", {}), table.get("TESTS", {}), shown,
            source.split("\n"))


MODULES, SUBFOLDERS, KINDS, TESTS, TABLE_PATH, TABLE_LINES = load_table()
FOLDER_OF = {folder: name for name, (_, folder, _) in MODULES.items()}
TESTING = {name for name, (_, folder, _) in MODULES.items() if folder == "testing" or folder.startswith("testing/")}


def table_line(*words):
    """The line of the table where the words first stand together, for findings about the table."""
    quoted = [f'"{w}"' for w in words]
    for number, line in enumerate(TABLE_LINES, 1):
        if all(q in line for q in quoted):
            return number
    for number, line in enumerate(TABLE_LINES, 1):
        if quoted[0] in line:
            return number
    return 1


def node_of(path):
    """(module, subfolder or None, is a test) of a file, or None outside the table's folders."""
    parts = path.split("/")
    test = parts[0] == "tests"
    if test:
        if len(parts) < 3:
            return None
        module = parts[1] if parts[1] in MODULES else FOLDER_OF.get("/".join(parts[:2]))
        if module is None:
            return None
        sub = parts[2] if len(parts) > 3 and parts[2] in SUBFOLDERS.get(module, {}) else None
        return module, sub, True
    if parts[0] == "testing" and module_of(path) not in MODULES:
        return None  # a library of its own under testing/ that the table does not name
    # The deepest module folder holding the file (testing/qt inside testing).
    for depth in range(len(parts) - 1, 0, -1):
        module = FOLDER_OF.get("/".join(parts[:depth]))
        if module is not None:
            break
    else:
        return None
    sub = None
    if SUBFOLDERS.get(module) and parts[0] == "src":
        sub = parts[depth] if len(parts) > depth + 1 else TOP
    return module, sub, False


def target_node(inc):
    """(module, subfolder or None) that a quoted include reaches, or None."""
    parts = inc.split("/")
    if len(parts) < 2:
        return None
    if len(parts) > 2:
        nested = FOLDER_OF.get(f"testing/{parts[1]}") if parts[0] == "testing" else None
        if nested is not None:
            return nested, None
    if parts[0] not in MODULES:
        return None
    module = parts[0]
    if SUBFOLDERS.get(module):
        return module, (parts[1] if len(parts) > 2 else TOP)
    return module, None


used_edges = defaultdict(dict)  # (module, sub) -> (module, sub) -> first place


def list_text(names):
    return ", ".join(names) if names else "nothing"


def check_module_edge(place, source, target, how):
    """A file or a CMakeLists.txt of `source` (module, sub, test) reaches `target` (module, sub)."""
    module, sub, test = source
    to_module, to_sub = target
    path, number = place
    if to_module != module:
        if not test or MODULES[module][1].startswith("tests/"):
            used_edges[(module, None)].setdefault((to_module, None), f"{path}:{number}")
        rank, _, allowed = MODULES[module]
        to_rank = MODULES[to_module][0]
        if to_module in allowed or (test and (to_module in TESTING or to_module in TESTS.get(module, ()))):
            return
        if to_rank > rank:
            what = "an upward " + how
        elif to_rank == rank:
            what = "a sideways " + how
        else:
            what = f"{to_module} is not among what it may include ({list_text(allowed)})"
        who = f"the tests of {module}" if test else module
        verb = how if test else how + "s"
        finding(path, number, f"{who} (rank {rank}) {verb} {to_module} (rank {to_rank}): {what} ({TABLE_PATH})")
        return
    if sub is None or to_sub is None or to_sub == sub:
        return
    subfolders = SUBFOLDERS[module]
    if sub not in subfolders:
        return  # reported once for the folder
    if to_sub not in subfolders:
        finding(path, number, f"{module}/{to_sub} is not in the table of {module}'s subfolders ({TABLE_PATH})")
        return
    if not test:
        used_edges[(module, sub)].setdefault((module, to_sub), f"{path}:{number}")
    rank, allowed = subfolders[sub]
    to_rank = subfolders[to_sub][0]
    if to_sub in allowed:
        return
    kinds = KINDS.get(module, {})
    kind, to_kind = kinds.get(sub), kinds.get(to_sub)
    who = f"the tests of {module}/{sub}" if test else f"{module}/{sub}"
    if kind == "model" and to_kind == "screen":
        what = "a model folder never includes a screen folder"
    elif kind == "framework" and to_kind not in (None, "framework"):
        what = "a framework folder includes no feature"
    elif to_rank > rank:
        what = "an upward " + how
    elif to_rank == rank:
        what = "a sideways " + how
    else:
        what = f"{to_sub} is not among what it may include ({list_text(allowed)})"
    verb = how if test else how + "s"
    finding(path, number, f"{who} (rank {rank}) {verb} {module}/{to_sub} (rank {to_rank}): {what} ({TABLE_PATH})")


def check_table():
    for name, (rank, folder, allowed) in MODULES.items():
        for other in allowed:
            if other not in MODULES:
                finding(TABLE_PATH, table_line(name), f"{name} may include {other}, which is not in the table")
            elif MODULES[other][0] >= rank:
                finding(TABLE_PATH, table_line(name), f"{name} (rank {rank}) may include {other} of rank "
                        f"{MODULES[other][0]}: what a module may include ranks below it")
    for module, kinds in KINDS.items():
        for sub, kind in kinds.items():
            if sub not in SUBFOLDERS.get(module, {}):
                finding(TABLE_PATH, table_line(sub), f"{module}/{sub} has a kind but is not in the table")
            if kind not in ("framework", "model", "screen", "shell"):
                finding(TABLE_PATH, table_line(sub), f"{module}/{sub}: {kind} is not a kind of folder (framework, "
                        "model, screen, shell)")
    for module, extra in TESTS.items():
        for other in [module] + list(extra):
            if other not in MODULES:
                finding(TABLE_PATH, table_line(module),
                        f"the tests of {module} may include {other}, which is not in the table")
    for module, subfolders in SUBFOLDERS.items():
        if module not in MODULES:
            finding(TABLE_PATH, table_line(module),
                    f"the table gives subfolders of {module}, which is not in the table of modules")
        for sub, (rank, allowed) in subfolders.items():
            for other in allowed:
                if other not in subfolders:
                    finding(TABLE_PATH, table_line(sub),
                            f"{module}/{sub} may include {other}, which is not in the table")
                elif subfolders[other][0] >= rank:
                    finding(TABLE_PATH, table_line(sub), f"{module}/{sub} (rank {rank}) may include {other} of rank "
                            f"{subfolders[other][0]}: what a subfolder may include ranks below it")


def check_ranks(files):
    unknown = set()
    for path in files:
        source = node_of(path)
        if source is None:
            parts = path.split("/")
            if parts[0] in ("platform", "src", "testing", "bench") or (parts[0] == "tests" and len(parts) > 2):
                top = "/".join(parts[:2] if parts[0] in ("platform", "src", "tests", "testing") else parts[:1])
                if top not in unknown:
                    unknown.add(top)
                    finding(path, 1, f"{top} is not in the table of modules ({TABLE_PATH})")
            continue
        module, sub, test = source
        if sub is not None and sub not in SUBFOLDERS[module] and not test:
            folder = f"{module}/{sub}"
            if folder not in unknown:
                unknown.add(folder)
                finding(path, 1, f"{folder} is not in the table of {module}'s subfolders ({TABLE_PATH})")
            continue
        model = sub is not None and KINDS.get(module, {}).get(sub) == "model"
        for number, kind, inc in includes(path):
            if kind == "<":
                if model and qt_module(inc) in QT_WIDGET_MODULES:
                    who = f"the tests of {module}/{sub}" if test else f"{module}/{sub}"
                    finding(path, number, f"{who} is a model folder: it includes no Qt Widgets (<{inc}>)")
                continue
            target = target_node(inc)
            if target is not None:
                check_module_edge((path, number), source, target, "include")


def check_rank_links():
    libraries = declared_libraries()
    folder_node = {}
    for name, (folder, _, _) in libraries.items():
        node = node_of(folder + "/CMakeLists.txt")
        if node is not None:
            # A module's own CMakeLists.txt speaks for the whole module.
            folder_node[name] = (node[0], None if node[1] == TOP else node[1], False)
    for name, (folder, deps, cmake) in libraries.items():
        source = folder_node.get(name)
        if source is None or (source[1] is None and MODULES[source[0]][1] != folder):
            continue  # a library the table does not name is reported by its files
        module, sub, _ = source
        model = sub is not None and KINDS.get(module, {}).get(sub) == "model"
        for dep, (_, line) in deps.items():
            if model and dep in WIDGET_LINKS:
                finding(cmake, line, f"{module}/{sub} is a model folder: it links no Qt Widgets ({dep})")
            if dep in folder_node:
                to_module, to_sub, _ = folder_node[dep]
            elif dep in MODULES:
                to_module, to_sub = dep, None
            else:
                continue
            if to_module == module and to_sub is None:
                continue
            check_module_edge((cmake, line), source, (to_module, to_sub), "link")


LINK_CALL = re.compile(r"target_link_libraries\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)


def check_program_links():
    """Links made with target_link_libraries in a module's subfolder (the program in
    src/KorvaneApp/Program) follow the folder's rules as well."""
    libraries = declared_libraries()
    app_targets = {name: node_of(folder + "/CMakeLists.txt") for name, (folder, _, _) in libraries.items()}
    for cmake in cmake_lists():
        if not cmake.startswith("src/"):
            continue
        source = node_of(cmake)
        if source is None or source[1] in (None, TOP):
            continue
        text = open(os.path.join(ROOT, cmake), encoding="utf-8").read()
        for m in LINK_CALL.finditer(text):
            line = text[: m.start()].count("\n") + 1
            for token in re.finditer(r"\S+|\n", m.group(2)):
                word = token.group(0)
                if word == "\n":
                    line += 1
                    continue
                node = app_targets.get(word)
                if node is not None and node[1] not in (None, TOP):
                    check_module_edge((cmake, line), source, node[:2], "link")
                elif word in MODULES:
                    check_module_edge((cmake, line), source, (word, None), "link")


# ---- READMEs ----------------------------------------------------------------------------------

BACKTICKED = re.compile(r"`([^`]+)`")


def readme_lines(path):
    full = os.path.join(ROOT, path)
    if not os.path.isfile(full):
        return None
    with open(full, encoding="utf-8") as f:
        return f.read().split("\n")


def compare(path, number, who, said, allowed, where):
    said, allowed = set(said), set(allowed)
    if said == allowed:
        return
    parts = []
    if allowed - said:
        parts.append("leaves out " + ", ".join(sorted(allowed - said)))
    if said - allowed:
        parts.append("names " + ", ".join(sorted(said - allowed)) + ", which it may not include")
    finding(path, number, f"{where} of {who} {' and '.join(parts)} ({TABLE_PATH} lets it include "
            f"{list_text(sorted(allowed))})")


def depends_on(lines):
    """(line, [module names], {library: (line, [module names])}) of a README's "- Depends on:" item;
    its sub-items "- `folder/` (`library`): …" speak for the libraries of the folders below."""
    start = next((i for i, line in enumerate(lines) if line.startswith("- Depends on:")), None)
    if start is None:
        return None
    own, nested, current = [], {}, None
    for i in range(start, len(lines)):
        line = lines[i]
        if i > start and (not line.strip() or line.startswith("- ") or line.startswith("#")):
            break
        item = re.match(r"\s+- `[^`]+/` \(`([^`]+)`\):", line)
        if item:
            current = item.group(1)
            nested[current] = (i + 1, [])
            line = line[item.end():]
        names = [n for n in BACKTICKED.findall(line) if n in MODULES]
        (nested[current][1] if current else own).extend(names)
    return start + 1, own, nested


def check_readmes(files):
    present = {f.split("/")[0] + "/" + f.split("/")[1] for f in files if "/" in f} | {f.split("/")[0] for f in files}
    for name, (_, folder, allowed) in sorted(MODULES.items()):
        if folder.startswith("tests/") or folder not in present:
            continue
        parent = folder.rsplit("/", 1)[0] if folder.startswith("testing/") else None
        readme = f"{parent or folder}/README.md"
        lines = readme_lines(readme)
        if lines is None:
            finding(readme, 1, f"{name} has no README.md saying what it holds and what it may include")
            continue
        said = depends_on(lines)
        if said is None:
            finding(readme, 1, f"the README of {name} has no \"- Depends on:\" line")
            continue
        number, own, nested = said
        if parent is not None:
            item = nested.get(name)
            if item is None:
                finding(readme, number, f"the \"Depends on\" line has no item \"- `{folder[len(parent) + 1:]}/` "
                        f"(`{name}`): …\" for {name}")
                continue
            number, own = item
        compare(readme, number, name, own, allowed, "the \"Depends on\" line")
    for module, subfolders in sorted(SUBFOLDERS.items()):
        folder = MODULES[module][1]
        if folder not in present or set(subfolders) <= {TOP}:
            continue
        if KINDS.get(module):
            check_subfolder_readmes(module, folder, subfolders, files)
        else:
            check_folder_table(module, folder, subfolders)


def check_folder_table(module, folder, subfolders):
    readme = f"{folder}/README.md"
    lines = readme_lines(readme) or []
    column = None
    rows = {}
    for number, line in enumerate(lines, 1):
        if not line.startswith("|"):
            column = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if column is None:
            column = next((i for i, c in enumerate(cells) if c.lower() == "may include"), None)
            continue
        if set("".join(cells)) <= set("-: ") or column >= len(cells):
            continue
        named = [n.rstrip("/") for n in BACKTICKED.findall(cells[0]) if n.endswith("/")]
        if cells[0].startswith(TOP):
            named.append(TOP)
        said = [n.rstrip("/") for n in BACKTICKED.findall(cells[column]) if n.endswith("/")]
        if TOP in cells[column]:
            said.append(TOP)
        for sub in named:
            rows[sub] = number
            if sub not in subfolders:
                finding(readme, number, f"{module}/{sub} has a row but is not in the table ({TABLE_PATH})")
            else:
                compare(readme, number, f"{module}/{sub}", said, subfolders[sub][1], "the \"may include\" column")
    for sub in sorted(set(subfolders) - set(rows)):
        finding(readme, 1, f"the folder table has no row for {module}/{sub} saying what it may include")


def check_subfolder_readmes(module, folder, subfolders, files):
    for sub, (_, allowed) in sorted(subfolders.items()):
        if not any(f.startswith(f"{folder}/{sub}/") for f in files):
            continue
        readme = f"{folder}/{sub}/README.md"
        lines = readme_lines(readme)
        if lines is None:
            finding(readme, 1, f"{module}/{sub} has no README.md saying what it holds and what it may include")
            continue
        number = next((i for i, line in enumerate(lines, 1) if line.startswith("- May include:")), None)
        if number is None:
            finding(readme, 1, f"the README of {module}/{sub} has no \"- May include:\" line")
            continue
        line = lines[number - 1]
        said = [] if "nothing of the application" in line else BACKTICKED.findall(line)
        compare(readme, number, f"{module}/{sub}", said, allowed, "the \"May include\" line")


# ---- The graph ---------------------------------------------------------------------------------


def print_graph():
    def by_rank(nodes, rank_of, allowed_of, edges_of):
        wrong = []
        for rank in sorted({rank_of(n) for n in nodes}):
            print(f"  rank {rank}")
            for node in sorted(n for n in nodes if rank_of(n) == rank):
                targets = edges_of(node)
                shown = []
                for target in sorted(targets, key=lambda t: (-rank_of(t), t)):
                    mark = ""
                    if rank_of(target) > rank:
                        mark = " (UPWARD)"
                    elif rank_of(target) == rank:
                        mark = " (SIDEWAYS)"
                    elif target not in allowed_of(node):
                        mark = " (NOT ALLOWED)"
                    if mark:
                        wrong.append(f"{node} -> {target}{mark} at {targets[target]}")
                    shown.append(target + mark)
                print(f"    {node}" + (" -> " + ", ".join(shown) if shown else ""))
        return wrong

    print("Modules by rank, with the edges the tree's includes and links use:")
    wrong = by_rank(list(MODULES), lambda m: MODULES[m][0], lambda m: MODULES[m][2],
                    lambda m: {t[0]: p for t, p in used_edges[(m, None)].items()})
    for module, subfolders in sorted(SUBFOLDERS.items()):
        if set(subfolders) <= {TOP}:
            continue
        print(f"\nSubfolders of {module} by rank:")
        wrong += [f"{module}/{line}" for line in
                  by_rank(list(subfolders), lambda s: subfolders[s][0] if s in subfolders else -1,
                          lambda s: subfolders[s][1], lambda s: {t[1]: p for t, p in used_edges[(module, s)].items()})]
    print()
    upward = [line for line in wrong if "(UPWARD)" in line]
    print(f"{len(upward)} edge(s) go upward." if upward else "No edge goes upward.")
    if wrong:
        print("Edges the table does not allow:")
        for line in wrong:
            print(f"  {line}")

def main():
    files = tracked_sources()
    check_wrappers(files)
    check_locale_case(files)
    check_house_words(files)
    check_owned_work(files)
    check_dependencies(files)
    check_subfolder_cycles(files)
    check_table()
    check_ranks(files)
    check_rank_links()
    check_readmes(files)
    check_program_links()
    if GRAPH:
        print_graph()
        print()
    for line in findings:
        print(line)
    if findings:
        print(f"check-tree: {len(findings)} finding(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
