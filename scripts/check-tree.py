#!/usr/bin/env python3
"""Checks the tree's rules before anything is built; every finding names its file and line.

- Field libraries are reached only through their one wrapper: ICU only in platform/Text,
  OpenSSL only in platform/Crypto and platform/Networking, FFmpeg only in platform/Media, libvips
  and LibRaw and exiv2 only in platform/Imaging, Qt Widgets and QtDBus only in platform/UI, platform/Desktop and
  KorvaneApp (tests and test support follow the module they test).
- Every module names in its CMakeLists.txt each project module and library it includes, as
  PUBLIC when one of its headers includes it and PRIVATE otherwise, and nothing it does not use.
- The subfolders of a module include each other without a cycle.
- Headers in a module's internal/ folder are included only by the module and its tests.

Usage: check-tree.py [ROOT]
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
QT_INCLUDE = "/usr/include/x86_64-linux-gnu/qt6"

findings = []


def finding(path, line, text):
    findings.append(f"{path}:{line}: {text}")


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
    ("OpenSSL", lambda kind, name: kind == "<" and name.startswith("openssl/"), {"Crypto", "Networking", "testing"}),
    ("Qt Widgets", lambda kind, name: kind == "<" and qt_module(name) in ("QtWidgets", "QtSvgWidgets", "QtMultimediaWidgets"),
     {"UI", "Desktop", "KorvaneApp", "testingQt"}),
    ("QtDBus", lambda kind, name: kind == "<" and qt_module(name) == "QtDBus", {"UI", "Desktop", "KorvaneApp"}),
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
    (lambda n: n == "yaml.h", "PkgConfig::YAML"),
    (lambda n: n == "sqlite3.h", "PkgConfig::SQLITE3"),
    (lambda n: n.startswith("libssh2"), "PkgConfig::LIBSSH2"),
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


def cmake_lists():
    out = subprocess.check_output(["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard"], text=True)
    return sorted(f for f in out.split("\n") if f.endswith("/CMakeLists.txt") and os.path.isfile(os.path.join(ROOT, f)))


CALL = re.compile(r"korvane_library\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)


def declared_libraries():
    """name -> (folder, {dep: (scope, line)}, cmake path)"""
    modules = {}
    for top in ("platform", "src", "testing"):
        base = os.path.join(ROOT, top)
        folders = [f"{top}/{d}" for d in sorted(os.listdir(base))]
        if top == "testing":
            folders = [top] + folders
        for folder in folders:
            cmake = os.path.join(ROOT, folder, "CMakeLists.txt")
            if not os.path.isfile(cmake):
                continue
            text = open(cmake, encoding="utf-8").read()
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
            modules[m.group(1)] = (folder, deps, f"{folder}/CMakeLists.txt")
    return modules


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
                head = inc.split("/")[0]
                if kind == '"' and "/" in inc and head in names and head != name:
                    use(head, path, number)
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
    for module_dir in ("src",):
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


def main():
    files = tracked_sources()
    check_wrappers(files)
    check_dependencies(files)
    check_subfolder_cycles(files)
    for line in findings:
        print(line)
    if findings:
        print(f"check-tree: {len(findings)} finding(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
