#!/usr/bin/env python3
"""The tree checker against small trees made at test time: each rule refuses the include, link or
README text that breaks it, and a tree that keeps every rule passes.

Each tree is a git repository of its own in a temporary folder (the checker reads `git ls-files`)
holding the real checker and the real table of ranks, a few modules of it, and READMEs written from
that table, so that a tree without a planted fault is clean."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.normpath(os.path.join(HERE, "..", "..", "scripts"))
CHECKER = os.path.join(SCRIPTS, "check-tree.py")
TABLE = os.path.join(SCRIPTS, "tree-ranks.py")


def load_table():
    table = {}
    with open(TABLE, encoding="utf-8") as f:
        exec(compile(f.read(), TABLE, "exec"), table)
    return table


RANKS = load_table()

# A tree that keeps every rule: platform modules, two system modules with subfolders, and four of
# the application's subfolders as libraries of their own, with a test of one of them.
CORRECT = {
    "platform/Base/CMakeLists.txt": "korvane_library(Base)\n",
    "platform/Base/Error.h": "#pragma once\n",
    "platform/Text/CMakeLists.txt": "korvane_library(Text PUBLIC Base)\n",
    "platform/Text/Locale.h": '#pragma once\n#include "Base/Error.h"\n',
    "platform/Text/Locale.cpp": '#include "Text/Locale.h"\n',
    "platform/Concurrency/CMakeLists.txt": "korvane_library(Concurrency PUBLIC Base)\n",
    "platform/Concurrency/Task.h": '#pragma once\n#include "Base/Error.h"\n',
    "src/KorvaneHome/CMakeLists.txt": "korvane_library(KorvaneHome PUBLIC Base)\n",
    "src/KorvaneHome/files/Paths.h": '#pragma once\n#include "Base/Error.h"\n',
    "src/KorvaneHome/config/Config.h": '#pragma once\n#include "KorvaneHome/files/Paths.h"\n',
    "src/KorvaneTransfer/CMakeLists.txt": "korvane_library(KorvaneTransfer PUBLIC KorvaneHome)\n",
    "src/KorvaneTransfer/model/Item.h": '#pragma once\n#include "KorvaneHome/files/Paths.h"\n',
    "src/KorvaneTransfer/status/Rules.h": '#pragma once\n#include "KorvaneTransfer/model/Item.h"\n',
    "src/KorvaneApp/Runtime/CMakeLists.txt": "korvane_library(KorvaneAppRuntime PUBLIC Base)\n",
    "src/KorvaneApp/Runtime/ErrorCenter.h": '#pragma once\n#include "Base/Error.h"\n',
    "src/KorvaneApp/Uploads/CMakeLists.txt": "korvane_library(KorvaneAppUploads PUBLIC KorvaneAppRuntime)\n",
    "src/KorvaneApp/Uploads/UploadsModel.h": '#pragma once\n#include "KorvaneApp/Runtime/ErrorCenter.h"\n',
    "src/KorvaneApp/Uploads/UploadsModel.cpp": '#include "KorvaneApp/Uploads/UploadsModel.h"\n',
    "src/KorvaneApp/Surfaces/CMakeLists.txt":
        "korvane_library(KorvaneAppSurfaces PUBLIC KorvaneAppUploads PRIVATE Qt6::Widgets)\n",
    "src/KorvaneApp/Surfaces/Tray.h": '#pragma once\n#include "KorvaneApp/Uploads/UploadsModel.h"\n',
    "src/KorvaneApp/Surfaces/Tray.cpp": '#include "KorvaneApp/Surfaces/Tray.h"\n\n#include <QWidget>\n',
    "src/KorvaneApp/Settings/CMakeLists.txt": "korvane_library(KorvaneAppSettings PRIVATE KorvaneAppRuntime)\n",
    "src/KorvaneApp/Settings/SettingsWindow.cpp": '#include "KorvaneApp/Runtime/ErrorCenter.h"\n',
    "tests/KorvaneApp/Uploads/UploadsModelTests.cpp":
        '#include "KorvaneApp/Uploads/UploadsModel.h"\n#include "testing/TemporaryDirectory.h"\n',
}


def names(items, top="(top)"):
    return ", ".join(f"`{n}/`" if n != top else top for n in items) or "—"


def readmes(files):
    """READMEs that say what the table says, for the modules and subfolders the files hold."""
    out = {}
    for module, (_, folder, allowed) in RANKS["MODULES"].items():
        if folder.startswith(("tests/", "testing")) or not any(f.startswith(folder + "/") for f in files):
            continue
        said = ", ".join(f"`{n}`" for n in allowed) or "the standard library only"
        text = f"# {module}\n\n"
        subfolders = RANKS["SUBFOLDERS"].get(module, {})
        kinds = RANKS["KINDS"].get(module)
        if kinds:
            for sub, (_, may) in subfolders.items():
                if any(f.startswith(f"{folder}/{sub}/") for f in files):
                    line = ", ".join(f"`{n}`" for n in may) or "nothing of the application"
                    out[f"{folder}/{sub}/README.md"] = f"# {module}/{sub}\n\n- May include: {line}.\n"
        elif set(subfolders) - {"(top)"}:
            text += "| folder | holds | may include |\n|---|---|---|\n"
            for sub, (_, may) in subfolders.items():
                first = sub if sub == "(top)" else f"`{sub}/`"
                text += f"| {first} | its part | {names(may)} |\n"
            text += "\n"
        out[f"{folder}/README.md"] = text + f"- Depends on: {said}.\n- Never here: anything else.\n"
    return out


class Tree:
    """A tree on disk made of the correct one with the given files changed (None removes one)."""

    def __init__(self, changes=None):
        files = dict(CORRECT)
        files.update(readmes(files))
        for path, text in (changes or {}).items():
            if text is None:
                files.pop(path, None)
            else:
                files[path] = text
        self.root = tempfile.mkdtemp(prefix="check-tree-")
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy(CHECKER, os.path.join(self.root, "scripts"))
        shutil.copy(TABLE, os.path.join(self.root, "scripts"))
        subprocess.run(["git", "init", "-q", self.root], check=True)

    def check(self, *arguments):
        run = subprocess.run([sys.executable, os.path.join(self.root, "scripts", "check-tree.py"), *arguments,
                              self.root], capture_output=True, text=True)
        return run.returncode, run.stdout

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def appended(path, text):
    return {path: CORRECT[path] + text}


class CheckTreeTest(unittest.TestCase):
    def assertRefused(self, changes, *expected):
        tree = Tree(changes)
        try:
            status, output = tree.check()
        finally:
            tree.remove()
        self.assertEqual(status, 1, output)
        for line in expected:
            self.assertIn(line, output)

    def test_accepts_a_tree_that_keeps_every_rule(self):
        tree = Tree()
        try:
            status, output = tree.check()
            self.assertEqual((status, output), (0, ""))
            status, graph = tree.check("--graph")
            self.assertEqual(status, 0, graph)
            self.assertIn("    KorvaneTransfer -> KorvaneHome\n", graph)
            self.assertIn("    Surfaces -> Uploads\n", graph)
            self.assertIn("No edge goes upward.", graph)
        finally:
            tree.remove()

    def test_refuses_a_lower_module_reaching_a_higher_one(self):
        cases = {
            "a platform module including and linking the application's runtime": (
                {**appended("platform/Text/Locale.cpp", '#include "KorvaneApp/Runtime/ErrorCenter.h"\n'),
                 "platform/Text/CMakeLists.txt": "korvane_library(Text PUBLIC Base PRIVATE KorvaneAppRuntime)\n"},
                ["platform/Text/Locale.cpp:2: Text (rank 1) includes KorvaneApp (rank 8): an upward include",
                 "platform/Text/CMakeLists.txt:1: Text (rank 1) links KorvaneApp (rank 8): an upward link"]),
            "KorvaneHome including and linking KorvaneTransfer": (
                {**appended("src/KorvaneHome/config/Config.h", '#include "KorvaneTransfer/model/Item.h"\n'),
                 "src/KorvaneHome/CMakeLists.txt": "korvane_library(KorvaneHome PUBLIC Base KorvaneTransfer)\n"},
                ["src/KorvaneHome/config/Config.h:3: KorvaneHome (rank 3) includes KorvaneTransfer (rank 6): "
                 "an upward include",
                 "src/KorvaneHome/CMakeLists.txt:1: KorvaneHome (rank 3) links KorvaneTransfer (rank 6): "
                 "an upward link"]),
            "a subfolder including one above it": (
                appended("src/KorvaneTransfer/model/Item.h", '#include "KorvaneTransfer/status/Rules.h"\n'),
                ["src/KorvaneTransfer/model/Item.h:3: KorvaneTransfer/model (rank 0) includes "
                 "KorvaneTransfer/status (rank 2): an upward include"]),
        }
        for name, (changes, expected) in cases.items():
            with self.subTest(name):
                self.assertRefused(changes, *expected)

    def test_refuses_what_the_application_folders_may_not_include(self):
        cases = {
            "a screen including another screen": (
                {**appended("src/KorvaneApp/Settings/SettingsWindow.cpp", '#include "KorvaneApp/Surfaces/Tray.h"\n'),
                 "src/KorvaneApp/Settings/CMakeLists.txt":
                     "korvane_library(KorvaneAppSettings PRIVATE KorvaneAppRuntime KorvaneAppSurfaces)\n"},
                ["src/KorvaneApp/Settings/SettingsWindow.cpp:2: KorvaneApp/Settings (rank 5) includes "
                 "KorvaneApp/Surfaces (rank 5): a sideways include",
                 "src/KorvaneApp/Settings/CMakeLists.txt:1: KorvaneApp/Settings (rank 5) links KorvaneApp/Surfaces "
                 "(rank 5): a sideways link"]),
            "Qt Widgets in a model folder": (
                {**appended("src/KorvaneApp/Uploads/UploadsModel.cpp", "#include <QWidget>\n"),
                 "src/KorvaneApp/Uploads/CMakeLists.txt":
                     "korvane_library(KorvaneAppUploads PUBLIC KorvaneAppRuntime PRIVATE Qt6::Widgets)\n"},
                ["src/KorvaneApp/Uploads/UploadsModel.cpp:2: KorvaneApp/Uploads is a model folder: it includes no Qt "
                 "Widgets (<QWidget>)",
                 "src/KorvaneApp/Uploads/CMakeLists.txt:1: KorvaneApp/Uploads is a model folder: it links no Qt "
                 "Widgets (Qt6::Widgets)"]),
            "a screen included by a model folder": (
                appended("src/KorvaneApp/Uploads/UploadsModel.cpp", '#include "KorvaneApp/Surfaces/Tray.h"\n'),
                ["src/KorvaneApp/Uploads/UploadsModel.cpp:2: KorvaneApp/Uploads (rank 3) includes KorvaneApp/Surfaces "
                 "(rank 5): a model folder never includes a screen folder"]),
            "a feature included by the framework": (
                appended("src/KorvaneApp/Runtime/ErrorCenter.h", '#include "KorvaneApp/Uploads/UploadsModel.h"\n'),
                ["src/KorvaneApp/Runtime/ErrorCenter.h:3: KorvaneApp/Runtime (rank 0) includes KorvaneApp/Uploads "
                 "(rank 3): a framework folder includes no feature"]),
            "a lower folder the list leaves out": (
                appended("src/KorvaneApp/Uploads/UploadsModel.cpp", '#include "KorvaneApp/Widgets/Font.h"\n'),
                ["src/KorvaneApp/Uploads/UploadsModel.cpp:2: KorvaneApp/Uploads (rank 3) includes KorvaneApp/Widgets "
                 "(rank 1): Widgets is not among what it may include (Runtime, SignIn)"]),
            "a test of a model folder including a screen": (
                appended("tests/KorvaneApp/Uploads/UploadsModelTests.cpp", '#include "KorvaneApp/Surfaces/Tray.h"\n'),
                ["tests/KorvaneApp/Uploads/UploadsModelTests.cpp:3: the tests of KorvaneApp/Uploads (rank 3) include "
                 "KorvaneApp/Surfaces (rank 5): a model folder never includes a screen folder"]),
        }
        for name, (changes, expected) in cases.items():
            with self.subTest(name):
                self.assertRefused(changes, *expected)

    def test_refuses_an_include_without_its_link(self):
        cases = {
            "an application folder": (
                {"src/KorvaneApp/Settings/CMakeLists.txt": "korvane_library(KorvaneAppSettings)\n"},
                "src/KorvaneApp/Settings/SettingsWindow.cpp:1: KorvaneAppSettings uses KorvaneAppRuntime but "
                "src/KorvaneApp/Settings/CMakeLists.txt does not link it"),
            "a module": (
                {"src/KorvaneTransfer/CMakeLists.txt": "korvane_library(KorvaneTransfer)\n"},
                "src/KorvaneTransfer/model/Item.h:2: KorvaneTransfer uses KorvaneHome but "
                "src/KorvaneTransfer/CMakeLists.txt does not link it"),
        }
        for name, (changes, expected) in cases.items():
            with self.subTest(name):
                self.assertRefused(changes, expected)

    def test_refuses_a_readme_that_disagrees_with_the_table(self):
        tree_readmes = readmes(CORRECT)
        text = tree_readmes["platform/Text/README.md"]
        transfer = tree_readmes["src/KorvaneTransfer/README.md"]
        cases = {
            "a module's Depends on line": (
                {"platform/Text/README.md": text.replace("`Base`", "`Base`, `Crypto`")},
                "platform/Text/README.md:3: the \"Depends on\" line of Text names Crypto, which it may not include"),
            "a row of a folder table": (
                {"src/KorvaneTransfer/README.md": transfer.replace(
                    "| `status/` | its part | `errors/`, `model/` |",
                    "| `status/` | its part | `model/` |")},
                "the \"may include\" column of KorvaneTransfer/status leaves out errors"),
            "an application folder's May include line": (
                {"src/KorvaneApp/Uploads/README.md": "# Uploads\n\n- May include: `Runtime`, `Widgets`.\n"},
                "src/KorvaneApp/Uploads/README.md:3: the \"May include\" line of KorvaneApp/Uploads leaves out SignIn "
                "and names Widgets, which it may not include"),
            "an application folder without its README": (
                {"src/KorvaneApp/Uploads/README.md": None},
                "src/KorvaneApp/Uploads/README.md:1: KorvaneApp/Uploads has no README.md"),
        }
        for name, (changes, expected) in cases.items():
            with self.subTest(name):
                self.assertRefused(changes, expected)

    def test_refuses_a_module_or_subfolder_the_table_does_not_name(self):
        cases = {
            "a module": ({"src/KorvaneCamera/Camera.h": "#pragma once\n"},
                         "src/KorvaneCamera/Camera.h:1: src/KorvaneCamera is not in the table of modules"),
            "a subfolder": ({"src/KorvaneTransfer/camera/Camera.h": "#pragma once\n"},
                            "src/KorvaneTransfer/camera/Camera.h:1: KorvaneTransfer/camera is not in the table of "
                            "KorvaneTransfer's subfolders"),
            "an application folder": ({"src/KorvaneApp/TetherScreen/TetherScreen.h": "#pragma once\n"},
                                      "KorvaneApp/TetherScreen is not in the table of KorvaneApp's subfolders"),
        }
        for name, (changes, expected) in cases.items():
            with self.subTest(name):
                self.assertRefused(changes, expected)

    def test_refuses_a_cycle_inside_a_platform_module(self):
        self.assertRefused({"platform/Concurrency/detail/Frame.h": '#pragma once\n#include "Concurrency/queue/Queue.h"\n',
                            "platform/Concurrency/queue/Queue.h": '#pragma once\n#include "Concurrency/detail/Frame.h"\n'},
                           "Concurrency: subfolders include each other in a cycle: detail -> queue -> detail")

    def test_refuses_letter_case_through_the_locale_outside_tests(self):
        cases = {
            "std::toupper": ("    return std::toupper(c);\n", True),
            "towlower without std": ("    return towlower(c);\n", True),
            "a member of that name": ("    return text.toupper(1);\n", False),
            "in a comment": ("    return c; // not std::tolower(c)\n", False),
        }
        for name, (body, refused) in cases.items():
            with self.subTest(name):
                changes = appended("src/KorvaneApp/Uploads/UploadsModel.cpp", "int f(int c) {\n" + body + "}\n")
                message = "src/KorvaneApp/Uploads/UploadsModel.cpp:3: letter case through the C library follows the locale"
                if refused:
                    self.assertRefused(changes, message)
                else:
                    tree = Tree(changes)
                    try:
                        self.assertEqual(tree.check(), (0, ""))
                    finally:
                        tree.remove()
        tree = Tree({"tests/KorvaneApp/Uploads/UploadsModelTests.cpp":
                     CORRECT["tests/KorvaneApp/Uploads/UploadsModelTests.cpp"] + "int g() { return std::toupper('i'); }\n"})
        try:
            self.assertEqual(tree.check(), (0, ""), "tests may show a locale is in force")
        finally:
            tree.remove()

    def test_refuses_the_words_of_the_platform_the_design_came_from(self):
        model = "src/KorvaneApp/Uploads/UploadsModel.cpp"
        cases = {
            "a type": (appended(model, "class UploadViewController {};\n"),
                       f"{model}:2: UploadViewController keeps a word"),
            "a member": (appended(model, "bool showsNotch = false;\n"), f"{model}:2: showsNotch keeps a word"),
            "a file name": ({"src/KorvaneApp/Uploads/DockProgress.cpp": "int f();\n"},
                            "src/KorvaneApp/Uploads/DockProgress.cpp:1: a file name keeps a word"),
            "a section marker": (appended(model, "// MARK: rows\n"), f"{model}:2: a section is marked"),
            "a lower-case name in a new file": ({"src/KorvaneApp/Uploads/UploadsPanel.cpp": "int notch_ = 0;\n"},
                                                "src/KorvaneApp/Uploads/UploadsPanel.cpp:1: notch_ keeps a word"),
            "a name in capitals": (appended(model, "#define KORVANE_DOCK_HELPER 1\n"),
                                   f"{model}:2: KORVANE_DOCK_HELPER keeps a word"),
            "a text that is no allowed key": (appended(model, 'const char* key = "thisMac.showsClock";\n'),
                                              f"{model}:2: thisMac keeps a word"),
            "a name in a test": ({"tests/KorvaneApp/UploadsPanelTests.cpp": "void aqua();\n"},
                                 "tests/KorvaneApp/UploadsPanelTests.cpp:1: aqua keeps a word"),
        }
        for name, (changes, message) in cases.items():
            with self.subTest(name):
                self.assertRefused(changes, message)
        kept = appended(model, 'QMenuBar* bar(); // the old MacRuntime\nconst char* key = "thisMac.showsNotch";\n'
                               "int machines = 0; // a word that begins with one is another word\n")
        tree = Tree(kept)
        try:
            self.assertEqual(tree.check(), (0, ""), "Qt's names, comments, allowed keys and other words stay")
        finally:
            tree.remove()

    def test_refuses_dropped_work_and_catch_alls_without_their_reason(self):
        model = "src/KorvaneApp/Uploads/UploadsModel.cpp"
        cases = {
            "a dropped task": (appended(model, "void f() {\n    spawn(main, work);\n}\n"),
                               f"{model}:3: work started and dropped"),
            "a cast-away task": (appended(model, "void f() { (void)spawn(main, work); }\n"),
                                 f"{model}:2: work started and dropped"),
            "an alive flag": (appended(model, "std::shared_ptr<bool> alive_;\n"), f"{model}:2: work started and dropped"),
            "a silent catch-all": (appended(model, "void f() {\n    try {\n        g();\n    } catch (...) {\n    }\n}\n"),
                                   f"{model}:5: catch (...) without its reason"),
            "a catch-all that ends a cancellation": (
                appended(model, "Async<void> f() {\n    try {\n        co_await g();\n    } catch (...) {\n"
                                "        // A failed load shows nothing.\n    }\n}\n"),
                f"{model}:5: catch (...) around an await swallows cancellation"),
        }
        for name, (changes, message) in cases.items():
            with self.subTest(name):
                self.assertRefused(changes, message)
        kept = appended(model, "\n".join([
            "Task<void> t = scope.spawn(main, work);",
            "int n = 10'000; // a digit separator, then \"catch (...) {}\" in a comment",
            "Async<void> f() {",
            "    try {",
            "        co_await g();",
            "    } catch (const CancellationError&) {",
            "        throw;",
            "    } catch (...) {",
            "        // A failed load shows nothing.",
            "    }",
            "    try {",
            "        co_await g();",
            "    } catch (...) {",
            "        failure = std::current_exception();",
            "    }",
            "    try {",
            "        co_await close();",
            "    } catch (...) {",
            "        // The way out goes on when a close fails or is cancelled.",
            "    }",
            "}",
            ""]))
        tree = Tree(kept)
        try:
            self.assertEqual(tree.check(), (0, ""), "held tasks, reasons and cancellation let pass are kept")
        finally:
            tree.remove()

    def test_the_graph_names_the_edge_that_goes_upward(self):
        tree = Tree({**appended("src/KorvaneHome/config/Config.h", '#include "KorvaneTransfer/model/Item.h"\n'),
                     "src/KorvaneHome/CMakeLists.txt": "korvane_library(KorvaneHome PUBLIC Base KorvaneTransfer)\n"})
        try:
            status, graph = tree.check("--graph")
        finally:
            tree.remove()
        self.assertEqual(status, 1)
        self.assertIn("    KorvaneHome -> KorvaneTransfer (UPWARD), Base\n", graph)
        self.assertIn("1 edge(s) go upward.", graph)
        self.assertIn("  KorvaneHome -> KorvaneTransfer (UPWARD) at src/KorvaneHome/", graph)


if __name__ == "__main__":
    unittest.main()
