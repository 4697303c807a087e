#!/usr/bin/env python3
"""Every C++ file changed against a base (main, or KORVANE_CHECK_BASE) compiles on its own.

A build that compiles each target's files in groups (CI's, -DKORVANE_UNITY=ON) hides an include
that one file lacks when a file before it in its group has it; a build file by file then fails.
Each changed .cpp, and each changed .h as a file of its own, is compiled syntax only, with the
flags of its target as a configured build of this tree has them (KORVANE_CHECK_BUILD, else the
first of build-dev/ and build/ that has compile_commands.json; its generated headers must be
built). Without such a build or a base, it says so and checks nothing: a second or two a file.

    scripts/check-alone.py ROOT
"""

import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def git(root, *arguments):
    return subprocess.run(["git", "-C", root, *arguments], capture_output=True, text=True)


def changed_files(root):
    base = os.environ.get("KORVANE_CHECK_BASE", "main")
    merge_base = git(root, "merge-base", "HEAD", base)
    if merge_base.returncode != 0:
        return None, f"no merge base with {base}"
    listed = git(root, "diff", "--name-only", "--diff-filter=d", merge_base.stdout.strip(), "--", "*.cpp", "*.h")
    untracked = git(root, "ls-files", "--others", "--exclude-standard", "--", "*.cpp", "*.h")
    names = set(listed.stdout.split()) | set(untracked.stdout.split())
    folders = ("src/", "platform/", "testing/", "tests/", "bench/")
    return sorted(n for n in names if n.startswith(folders) and os.path.isfile(os.path.join(root, n))), None


def compile_database(root):
    candidates = [os.environ["KORVANE_CHECK_BUILD"]] if os.environ.get("KORVANE_CHECK_BUILD") else []
    candidates += [os.path.join(root, "build-dev"), os.path.join(root, "build")]
    for build in candidates:
        path = os.path.join(build, "compile_commands.json")
        if os.path.isfile(path):
            with open(path) as f:
                return json.load(f), build
    return None, None


UNITY_INCLUDE = re.compile(r'^#include "(.+\.cpp)"', re.M)


def commands_by_source(database):
    """Each source file's compile command, the files of a group taking the group's."""
    by_source = {}
    for entry in database:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        found = {source}
        if "/Unity/unity_" in source:
            try:
                with open(source) as f:
                    found = {os.path.realpath(p) for p in UNITY_INCLUDE.findall(f.read())}
            except OSError:
                continue
        for each in found:
            by_source[each] = (entry["directory"], arguments, entry["file"])
    return by_source


def command_for(path, by_source, root):
    """The command of the file itself; for a header, that of a file that includes it (a header of
    test support may name what its test's target defines); else of a .cpp in its folder or the
    nearest one above."""
    if path in by_source:
        return by_source[path]
    if path.endswith(".h"):
        included = f'#include "{os.path.relpath(path, root)}"'
        for source in sorted(by_source):
            if not source.startswith(root + os.sep) or not source.endswith(".cpp"):
                continue
            try:
                with open(source) as f:
                    if included in f.read():
                        return by_source[source]
            except OSError:
                continue
    folder = os.path.dirname(path)
    while folder != "/":
        for source in sorted(by_source):
            if os.path.dirname(source) == folder:
                return by_source[source]
        folder = os.path.dirname(folder)
    return None


def alone(path, directory, arguments, source):
    kept = []
    skip = 0
    for index, argument in enumerate(arguments):
        if skip:
            skip -= 1
            continue
        if argument in ("-o", "-MF", "-MT", "-MQ"):
            skip = 1
            continue
        # A grouped build's precompiled headers, which would give the file what it lacks.
        if argument == "-Xclang" and arguments[index + 1 : index + 2] in (["-include-pch"], ["-include"]):
            skip = 3
            continue
        if argument == "-include" and "cmake_pch" in "".join(arguments[index + 1 : index + 2]):
            skip = 1
            continue
        if argument in ("-c", "-MD", "-MMD", source) or argument.startswith("-Werror"):
            continue
        kept.append(argument)
    # Warnings are the build's business; here only what does not compile.
    return kept + ["-fsyntax-only", "-w", "-x", "c++", path], directory


def main():
    root = os.path.realpath(sys.argv[1])
    files, why = changed_files(root)
    if files is None:
        print(f"check: files alone: left out ({why})")
        return 0
    if not files:
        return 0
    database, build = compile_database(root)
    if database is None:
        print("check: files alone: left out (no configured build with compile_commands.json)")
        return 0
    by_source = commands_by_source(database)
    jobs = []
    for name in files:
        path = os.path.join(root, name)
        found = command_for(path, by_source, root)
        if found is None:
            print(f"check: {name}: no target of {build} compiles its folder; not checked")
            continue
        directory, arguments, source = found
        jobs.append((name, *alone(path, directory, arguments, source)))

    def run(job):
        name, command, directory = job
        done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return name, done.returncode, done.stderr

    status = 0
    with ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        for name, code, errors in pool.map(run, jobs):
            if code != 0:
                status = 1
                print(errors.rstrip())
                print(f"check: {name} does not compile on its own (a grouped build hides what it lacks)")
    return status


if __name__ == "__main__":
    sys.exit(main())
