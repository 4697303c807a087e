#!/usr/bin/env python3
"""Turns the GraphQL schema and operation descriptions of KorvaneGraphQL into C++.

Inputs (all under the source folder given with --source):
  schema/objects.json          object typenames and unions
  schema/enums/*.json          enumerations: name -> {case name: wire value}, in declaration order
  schema/inputs/*.json         input objects: name -> {field: GraphQL type}, in initialiser order
  operations/fragments/*.json  named fragments
  operations/queries/*.json    queries
  operations/mutations/*.json  mutations

An operation or fragment description holds its document text exactly as it is sent, the
fragments sent with it, and the output type of every selected field by its path. The structure of
the selection (field order, arguments, spreads, inline fragments) is read from the document itself,
and every path of the document must have exactly one type in the description and the other way
round, so that the two cannot drift apart.

Usage: generate.py --source DIR --output DIR [--list]
With --list the generator only prints the files that it would write, one a line.
Files whose content did not change are left untouched so that the build does not redo work.
"""

import argparse
import json
import os
import re
import sys
from collections import OrderedDict

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm atomic_cancel atomic_commit atomic_noexcept auto bitand bitor bool
break case catch char char8_t char16_t char32_t class compl concept const consteval constexpr
constinit const_cast continue co_await co_return co_yield decltype default delete do double
dynamic_cast else enum explicit export extern false float for friend goto if inline int long
mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public
reflexpr register reinterpret_cast requires return short signed sizeof static static_assert
static_cast struct switch synchronized template this thread_local throw true try typedef typeid
typename union unsigned using virtual void volatile wchar_t while xor xor_eq
""".split())

BUILTIN_SCALARS = {
    # name: (input C++ type, output C++ type, runtime scalar kind)
    "Int": ("std::int32_t", "std::int64_t", "integer"),
    "Float": ("double", "double", "floatingPoint"),
    "String": ("std::string", "std::string", "string"),
    "Boolean": ("bool", "bool", "boolean"),
}
CUSTOM_SCALARS = {"Time": ("std::string", "std::string", "custom")}

# Members of the runtime's base classes that a generated accessor must not hide.
RESERVED_MEMBERS = {"fragments", "selectionSetType", "debugDescription", "hashValue", "responseObject",
                    "variables", "variablesJSON", "operationName", "operationKind", "operationDocument",
                    "decodeData", "jsonObject", "Data", "Fragments"}


class GenError(Exception):
    pass


def cpp_name(name):
    """The C++ spelling of a schema name: keywords get a trailing underscore."""
    return name + "_" if name in CPP_KEYWORDS else name


def upper_first(s):
    return s[:1].upper() + s[1:]


def lower_first(s):
    return s[:1].lower() + s[1:]


def cpp_string(s):
    out = ['"']
    for ch in s:
        if ch == '"' or ch == "\\":
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 0x20:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def load_json(path):
    with open(path, encoding="utf-8") as f:
        try:
            return json.load(f, object_pairs_hook=OrderedDict)
        except json.JSONDecodeError as e:
            raise GenError("%s: %s" % (path, e))


def json_files(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".json"))


# ---------------------------------------------------------------------------------------------
# GraphQL type notation: "[Edge!]!", "String", "InputPagination!"

def parse_type_ref(text, where):
    text = text.strip()
    pos = 0

    def parse():
        nonlocal pos
        if pos < len(text) and text[pos] == "[":
            pos += 1
            inner = parse()
            if pos >= len(text) or text[pos] != "]":
                raise GenError("%s: bad type %r" % (where, text))
            pos += 1
            t = ("list", inner)
        else:
            m = re.compile(r"[_A-Za-z][_0-9A-Za-z]*").match(text, pos)
            if not m:
                raise GenError("%s: bad type %r" % (where, text))
            pos = m.end()
            t = ("named", m.group(0))
        if pos < len(text) and text[pos] == "!":
            pos += 1
            t = ("nonnull", t)
        return t

    t = parse()
    if pos != len(text):
        raise GenError("%s: bad type %r" % (where, text))
    return t


def named_of(t):
    while t[0] != "named":
        t = t[1]
    return t[1]


def is_list(t):
    if t[0] == "nonnull":
        t = t[1]
    return t[0] == "list"


# ---------------------------------------------------------------------------------------------
# A small parser for the executable GraphQL documents the application sends.

TOKEN_RE = re.compile(r"""
    (?P<ws>[\s,\ufeff]+|\#[^\n]*)
  | (?P<spread>\.\.\.)
  | (?P<punct>[!$():=@\[\]{}|])
  | (?P<number>-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)
  | (?P<string>"(?:[^"\\\n]|\\.)*")
  | (?P<name>[_A-Za-z][_0-9A-Za-z]*)
""", re.VERBOSE)


class Parser:
    def __init__(self, text, where):
        self.where = where
        self.tokens = []
        pos = 0
        while pos < len(text):
            m = TOKEN_RE.match(text, pos)
            if not m:
                raise GenError("%s: cannot read the document at %d: %r" % (where, pos, text[pos:pos + 20]))
            pos = m.end()
            kind = m.lastgroup
            if kind == "ws":
                continue
            self.tokens.append((kind, m.group(0)))
        self.i = 0

    def peek(self, value=None):
        if self.i >= len(self.tokens):
            return None if value is None else False
        tok = self.tokens[self.i]
        return tok if value is None else tok[1] == value

    def take(self, value=None, kind=None):
        if self.i >= len(self.tokens):
            raise GenError("%s: the document ends early" % self.where)
        tok = self.tokens[self.i]
        if (value is not None and tok[1] != value) or (kind is not None and tok[0] != kind):
            raise GenError("%s: expected %s, found %r" % (self.where, value or kind, tok[1]))
        self.i += 1
        return tok[1]

    def document(self):
        head = self.take(kind="name")
        if head == "fragment":
            name = self.take(kind="name")
            self.take("on")
            condition = self.take(kind="name")
            sels = self.selection_set()
            result = {"kind": "fragment", "name": name, "on": condition, "variables": [], "selections": sels}
        elif head in ("query", "mutation"):
            name = self.take(kind="name")
            variables = []
            if self.peek("("):
                self.take("(")
                while not self.peek(")"):
                    self.take("$")
                    vname = self.take(kind="name")
                    self.take(":")
                    vtype = self.type_ref()
                    default = None
                    if self.peek("="):
                        self.take("=")
                        default = self.value()
                    variables.append({"name": vname, "type": vtype, "default": default})
                self.take(")")
            sels = self.selection_set()
            result = {"kind": head, "name": name, "variables": variables, "selections": sels}
        else:
            raise GenError("%s: a document starts with query, mutation or fragment" % self.where)
        if self.i != len(self.tokens):
            raise GenError("%s: one definition per document; found more after it" % self.where)
        return result

    def type_ref(self):
        if self.peek("["):
            self.take("[")
            inner = self.type_ref()
            self.take("]")
            t = ("list", inner)
        else:
            t = ("named", self.take(kind="name"))
        if self.peek("!"):
            self.take("!")
            t = ("nonnull", t)
        return t

    def selection_set(self):
        self.take("{")
        sels = []
        while not self.peek("}"):
            if self.peek("..."):
                self.take("...")
                if self.peek("on"):
                    self.take("on")
                    condition = self.take(kind="name")
                    sels.append({"kind": "inline", "on": condition, "selections": self.selection_set()})
                else:
                    sels.append({"kind": "spread", "name": self.take(kind="name")})
                continue
            name = self.take(kind="name")
            if self.peek(":"):
                raise GenError("%s: aliases are not supported (%s)" % (self.where, name))
            if self.peek("@"):
                raise GenError("%s: directives are not supported (%s)" % (self.where, name))
            args = []
            if self.peek("("):
                self.take("(")
                while not self.peek(")"):
                    aname = self.take(kind="name")
                    self.take(":")
                    args.append((aname, self.value()))
                self.take(")")
            sub = self.selection_set() if self.peek("{") else None
            sels.append({"kind": "field", "name": name, "args": args, "selections": sub})
        self.take("}")
        return sels

    def value(self):
        tok = self.peek()
        if tok is None:
            raise GenError("%s: the document ends early" % self.where)
        kind, text = tok
        if text == "$":
            self.take("$")
            return ("variable", self.take(kind="name"))
        if kind == "number":
            self.take()
            return ("literal", json.loads(text))
        if kind == "string":
            self.take()
            return ("literal", json.loads(text))
        if text == "[":
            self.take("[")
            items = []
            while not self.peek("]"):
                items.append(self.value())
            self.take("]")
            return ("list", items)
        if text == "{":
            self.take("{")
            members = []
            while not self.peek("}"):
                k = self.take(kind="name")
                self.take(":")
                members.append((k, self.value()))
            self.take("}")
            return ("object", members)
        if kind == "name":
            self.take()
            if text in ("true", "false"):
                return ("literal", text == "true")
            if text == "null":
                return ("literal", None)
            return ("enum", text)
        raise GenError("%s: unexpected %r in a value" % (self.where, text))


def has_variable(v):
    kind = v[0]
    if kind == "variable":
        return True
    if kind == "list":
        return any(has_variable(x) for x in v[1])
    if kind == "object":
        return any(has_variable(x) for _, x in v[1])
    return False


def value_json(v):
    """The JSON text of a literal argument value (variables are not literals)."""
    kind = v[0]
    if kind == "literal":
        return json.dumps(v[1], separators=(",", ":"))
    if kind == "enum":
        return json.dumps(v[1])
    if kind == "list":
        return "[" + ",".join(value_json(x) for x in v[1]) + "]"
    if kind == "object":
        return "{" + ",".join(json.dumps(k) + ":" + value_json(x) for k, x in v[1]) + "}"
    raise GenError("a variable inside a literal value is not supported")


# ---------------------------------------------------------------------------------------------
# The schema

class Schema:
    def __init__(self, source):
        objects = load_json(os.path.join(source, "schema", "objects.json"))
        self.objects = list(objects["objects"])
        if len(set(self.objects)) != len(self.objects):
            raise GenError("objects.json: a typename is listed twice")
        if self.objects != sorted(self.objects):
            raise GenError("objects.json: typenames must be in ascending code-point order")
        self.unions = OrderedDict(objects.get("unions", {}))
        for u, members in self.unions.items():
            for m in members:
                if m not in self.objects:
                    raise GenError("union %s names the unknown object type %s" % (u, m))
        self.enums = OrderedDict()   # name -> (family, OrderedDict(case -> wire))
        for path in json_files(os.path.join(source, "schema", "enums")):
            family = os.path.splitext(os.path.basename(path))[0]
            for name, cases in load_json(path).items():
                if name in self.enums:
                    raise GenError("enumeration %s is described twice" % name)
                if not cases:
                    raise GenError("enumeration %s has no cases" % name)
                wires = list(cases.values())
                if len(set(wires)) != len(wires):
                    raise GenError("enumeration %s repeats a wire value" % name)
                self.enums[name] = (family, cases)
        self.inputs = OrderedDict()  # name -> (family, OrderedDict(field -> type))
        for path in json_files(os.path.join(source, "schema", "inputs")):
            family = os.path.splitext(os.path.basename(path))[0]
            for name, fields in load_json(path).items():
                if name in self.inputs or name in self.enums:
                    raise GenError("input object %s is described twice" % name)
                parsed = OrderedDict()
                for fname, ftype in fields.items():
                    parsed[fname] = parse_type_ref(ftype, "%s.%s" % (name, fname))
                self.inputs[name] = (family, parsed)
        for name, (_, fields) in self.inputs.items():
            for fname, t in fields.items():
                self.check_input_type(t, "%s.%s" % (name, fname))

    def is_parent(self, name):
        return name in self.objects or name in self.unions

    def check_input_type(self, t, where):
        base = named_of(t)
        if base not in BUILTIN_SCALARS and base not in CUSTOM_SCALARS and base not in self.enums \
                and base not in self.inputs:
            raise GenError("%s: unknown input type %s" % (where, base))
        # Lists of the schema never hold null items.
        inner = t[1] if t[0] == "nonnull" else t
        if inner[0] == "list" and inner[1][0] != "nonnull":
            raise GenError("%s: list items must be non-null" % where)
        if inner[0] == "list" and inner[1][1][0] == "list":
            raise GenError("%s: lists of lists are not supported" % where)

    def input_cpp(self, t, held):
        """C++ type of an input value. `held` wraps nullable values in NullableInput and required
        input-object fields in Required."""
        if t[0] == "nonnull":
            inner = self.input_cpp_plain(t[1])
            return "Required<%s>" % inner if held == "field" else inner
        return "NullableInput<%s>" % self.input_cpp_plain(t)

    def input_cpp_plain(self, t):
        if t[0] == "nonnull":
            return self.input_cpp_plain(t[1])
        if t[0] == "list":
            return "std::vector<%s>" % self.input_cpp_plain(t[1])
        name = t[1]
        if name in BUILTIN_SCALARS:
            return BUILTIN_SCALARS[name][0]
        if name in CUSTOM_SCALARS:
            return CUSTOM_SCALARS[name][0]
        if name in self.enums:
            return "EnumValue<%s>" % name
        return name

    def input_includes(self, t):
        name = named_of(t)
        if name in self.enums:
            return ["KorvaneGraphQL/schema/enums/%s.h" % name]
        if name in self.inputs:
            return ["KorvaneGraphQL/schema/inputs/%s.h" % name]
        return []


# ---------------------------------------------------------------------------------------------
# Output helpers

class Out:
    def __init__(self):
        self.lines = []

    def __call__(self, line=""):
        self.lines.append(line)

    def text(self):
        return "\n".join(self.lines) + "\n"


HEADER_NOTE = "// Generated by src/KorvaneGraphQL/codegen/generate.py from %s. Do not edit."


def gen_enum(schema, name):
    family, cases = schema.enums[name]
    o = Out()
    o(HEADER_NOTE % ("schema/enums/%s.json" % family))
    o("#pragma once")
    o()
    o('#include "KorvaneGraphQL/EnumValue.h"')
    o()
    o("#include <array>")
    o("#include <string_view>")
    o()
    o("namespace korvane::KorvaneAPI {")
    o()
    o("enum class %s {" % name)
    for case in cases:
        o("    %s," % cpp_name(case))
    o("};")
    o()
    o("template <>")
    o("struct EnumTraits<%s> {" % name)
    o("    static constexpr std::string_view name{%s};" % cpp_string(name))
    o("    static constexpr std::array<std::string_view, %d> wireValues{" % len(cases))
    for wire in cases.values():
        o("        %s," % cpp_string(wire))
    o("    };")
    o("    static constexpr std::array<%s, %d> cases{" % (name, len(cases)))
    for case in cases:
        o("        %s::%s," % (name, cpp_name(case)))
    o("    };")
    o("};")
    o()
    o("} // namespace korvane::KorvaneAPI")
    return o.text()


def gen_input_header(schema, name):
    family, fields = schema.inputs[name]
    includes = set()
    for t in fields.values():
        includes.update(schema.input_includes(t))
    includes.discard("KorvaneGraphQL/schema/inputs/%s.h" % name)
    o = Out()
    o(HEADER_NOTE % ("schema/inputs/%s.json" % family))
    o("#pragma once")
    o()
    o('#include "KorvaneGraphQL/InputObject.h"')
    for inc in sorted(includes):
        o('#include "%s"' % inc)
    o()
    o("#include <cstddef>")
    o("#include <cstdint>")
    o("#include <string>")
    o("#include <vector>")
    o()
    o("namespace korvane::KorvaneAPI {")
    o()
    o("// Built with designated initialisers in field order; fields left out stay absent, and a")
    o("// required field cannot be left out.")
    o("struct %s {" % name)
    for fname, t in fields.items():
        init = "" if t[0] == "nonnull" else "{}"
        o("    %s %s%s;" % (schema.input_cpp(t, "field"), cpp_name(fname), init))
    o()
    o("    // The fields as a JSON object; absent fields are left out at every depth.")
    o("    JSONValue jsonObject() const;")
    o("    std::size_t hashValue() const { return jsonObject().hash(); }")
    o("    friend bool operator==(const %s& a, const %s& b) { return a.jsonObject() == b.jsonObject(); }"
      % (name, name))
    o("};")
    o()
    o("} // namespace korvane::KorvaneAPI")
    o()
    o("template <>")
    o("struct std::hash<korvane::KorvaneAPI::%s> {" % name)
    o("    std::size_t operator()(const korvane::KorvaneAPI::%s& value) const { return value.hashValue(); }"
      % name)
    o("};")
    return o.text()


def gen_inputs_source(schema):
    o = Out()
    o(HEADER_NOTE % "schema/inputs")
    for name in schema.inputs:
        o('#include "KorvaneGraphQL/schema/inputs/%s.h"' % name)
    o()
    o("namespace korvane::KorvaneAPI {")
    for name, (_, fields) in schema.inputs.items():
        o()
        o("JSONValue %s::jsonObject() const {" % name)
        o("    JSONValue::Object object;")
        for fname in fields:
            o("    putInputField(object, %s, %s);" % (cpp_string(fname), cpp_name(fname)))
        o("    return object;")
        o("}")
    o()
    o("} // namespace korvane::KorvaneAPI")
    return o.text()


def gen_objects_header(schema):
    o = Out()
    o(HEADER_NOTE % "schema/objects.json")
    o("#pragma once")
    o()
    o('#include "KorvaneGraphQL/ObjectType.h"')
    o('#include "KorvaneGraphQL/UnionType.h"')
    o()
    o("namespace korvane::KorvaneAPI {")
    o()
    o("// One record per object type of the schema, named by its typename, made on first use.")
    o("namespace Objects {")
    for n in schema.objects:
        o("const ObjectType& %s();" % cpp_name(n))
    o("} // namespace Objects")
    o()
    o("namespace Unions {")
    for n in schema.unions:
        o("const UnionType& %s();" % cpp_name(n))
    o("} // namespace Unions")
    o()
    o("// The schema has no interface types.")
    o("namespace Interfaces {")
    o("} // namespace Interfaces")
    o()
    o("} // namespace korvane::KorvaneAPI")
    return o.text()


def gen_objects_source(schema):
    o = Out()
    o(HEADER_NOTE % "schema/objects.json")
    o('#include "KorvaneGraphQL/schema/Objects.h"')
    o('#include "KorvaneGraphQL/SchemaMetadata.h"')
    o()
    o("namespace korvane::KorvaneAPI {")
    o()
    o("namespace Objects {")
    for n in schema.objects:
        o("const ObjectType& %s() {" % cpp_name(n))
        o("    static const ObjectType type{{}, %s};" % cpp_string(n))
        o("    return type;")
        o("}")
    o("} // namespace Objects")
    o()
    o("namespace Unions {")
    for n, members in schema.unions.items():
        o("const UnionType& %s() {" % cpp_name(n))
        o("    static const UnionType type{%s, {%s}};" % (
            cpp_string(n), ", ".join("Objects::%s()" % cpp_name(m) for m in members)))
        o("    return type;")
        o("}")
    o("} // namespace Unions")
    o()
    o("std::span<const SchemaMetadata::BuiltInObjectType> SchemaMetadata::builtInObjectTypes() {")
    o("    static constexpr BuiltInObjectType list[] = {")
    for n in schema.objects:
        o("        {%s, &Objects::%s}," % (cpp_string(n), cpp_name(n)))
    o("    };")
    o("    return list;")
    o("}")
    o()
    o("} // namespace korvane::KorvaneAPI")
    return o.text()


def gen_enum_catalog(schema):
    h = Out()
    h(HEADER_NOTE % "schema/enums")
    h("#pragma once")
    h()
    h('#include "KorvaneGraphQL/EnumValue.h"')
    h()
    h("#include <span>")
    h()
    h("namespace korvane::KorvaneAPI {")
    h()
    h("// Every enumeration of the schema, for code that works over all of them alike.")
    h("std::span<const EnumCatalogEntry> allEnumerations();")
    h()
    h("} // namespace korvane::KorvaneAPI")
    c = Out()
    c(HEADER_NOTE % "schema/enums")
    c('#include "KorvaneGraphQL/schema/EnumCatalog.h"')
    for name in schema.enums:
        c('#include "KorvaneGraphQL/schema/enums/%s.h"' % name)
    c()
    c("namespace korvane::KorvaneAPI {")
    c()
    c("std::span<const EnumCatalogEntry> allEnumerations() {")
    c("    static constexpr EnumCatalogEntry list[] = {")
    for name in schema.enums:
        c("        enumCatalogEntry<%s>()," % name)
    c("    };")
    c("    return list;")
    c("}")
    c()
    c("} // namespace korvane::KorvaneAPI")
    return h.text(), c.text()


# ---------------------------------------------------------------------------------------------
# Operations and fragments

class SetNode:
    """One selection set of a document, with its generated class."""

    def __init__(self, owner, cls_path, parent, path, inline_on=None):
        self.owner = owner          # the Definition
        self.cls_path = cls_path    # ["DesktopJourneysQuery", "Data", "Me"]
        self.parent = parent        # parent type name (object or union)
        self.path = path            # description path of the field, "" for the root
        self.inline_on = inline_on  # for sets inside an inline fragment: its type condition
        self.entries = []           # ("field", Field) | ("spread", fragment name) | ("inline", SetNode)
        self.children = []          # nested SetNodes in document order (fields' sets, inline sets)
        self.is_inline = False

    @property
    def cls(self):
        return "::".join(self.cls_path)

    @property
    def short(self):
        return self.cls_path[-1]

    @property
    def qualified_name(self):
        return ".".join(self.cls_path)


class Field:
    def __init__(self, name, args, type_ref, set_node):
        self.name = name
        self.args = args
        self.type_ref = type_ref
        self.set_node = set_node


class Definition:
    def __init__(self, path, data, schema, kind_folder):
        self.path = path
        self.schema = schema
        self.type_name = data.get("type")
        self.document = data.get("document")
        if not isinstance(self.type_name, str) or not isinstance(self.document, str):
            raise GenError("%s: needs \"type\" and \"document\"" % path)
        if "\n" in self.document:
            raise GenError("%s: a document is one line" % path)
        # An operation the service knows under an older name keeps that name on the wire and
        # says so here; the code calls it by its type.
        self.wire_name = data.get("operation")
        self.fragment_names = list(data.get("fragments", []))
        self.types = OrderedDict()
        for key, value in data.get("selections", {}).items():
            self.types[key] = value
        self.used_types = set()
        doc = Parser(self.document, path).document()
        self.kind = doc["kind"]
        expected_folder = {"query": "queries", "mutation": "mutations", "fragment": "fragments"}[self.kind]
        if kind_folder != expected_folder:
            raise GenError("%s: a %s belongs in operations/%s" % (path, self.kind, expected_folder))
        self.name = doc["name"]
        if self.kind == "fragment":
            if self.type_name != self.name:
                raise GenError("%s: a fragment's type is its name %s" % (path, self.name))
            if self.fragment_names:
                raise GenError("%s: fragments list the fragments of operations only" % path)
            root_parent = doc["on"]
        else:
            suffix = "Query" if self.kind == "query" else "Mutation"
            if self.wire_name is not None and self.wire_name != self.name:
                raise GenError("%s: the document names the operation %s, not %s" % (path, self.name, self.wire_name))
            expected = self.name if self.name.endswith(suffix) else self.name + suffix
            if self.wire_name is not None and not self.type_name.endswith(suffix):
                raise GenError("%s: the type of a %s ends in %s" % (path, self.kind, suffix))
            if self.wire_name is None and self.type_name != expected:
                raise GenError("%s: the operation %s is named %s in code" % (path, self.name, expected))
            root_parent = "Query" if self.kind == "query" else "Mutation"
        if not schema.is_parent(root_parent):
            raise GenError("%s: unknown type %s" % (path, root_parent))
        self.variables = doc["variables"]
        for v in self.variables:
            schema.check_input_type(v["type"], "%s: $%s" % (path, v["name"]))
            if cpp_name(v["name"]) in RESERVED_MEMBERS:
                raise GenError("%s: the variable name %s is taken" % (path, v["name"]))
        root_cls = [self.type_name] if self.kind == "fragment" else [self.type_name, "Data"]
        self.root = SetNode(self, root_cls, root_parent, "")
        self.build(self.root, doc["selections"], is_root=self.kind != "fragment")
        unused = [k for k in self.types if k not in self.used_types]
        if unused:
            raise GenError("%s: described paths that the document does not select: %s" % (path, ", ".join(unused)))
        self.spreads = []
        self.collect_spreads(self.root, self.spreads)

    def collect_spreads(self, node, out):
        for kind, e in node.entries:
            if kind == "spread" and e not in out:
                out.append(e)
        for child in node.children:
            self.collect_spreads(child, out)

    def key_of(self, node, field_name):
        base = node.path + "." + field_name if node.path else field_name
        return base + (" (on %s)" % node.inline_on if node.inline_on else "")

    def build(self, node, selections, is_root):
        first = True
        seen = set()
        for sel in selections:
            if sel["kind"] == "spread":
                node.entries.append(("spread", sel["name"]))
            elif sel["kind"] == "inline":
                on = sel["on"]
                if on not in self.schema.objects:
                    raise GenError("%s: inline fragment on unknown object type %s" % (self.path, on))
                child = SetNode(self, node.cls_path + ["As" + on], on, node.path, inline_on=on)
                child.is_inline = True
                self.build_inline(child, sel["selections"])
                node.entries.append(("inline", child))
                node.children.append(child)
            else:
                name = sel["name"]
                if name in seen:
                    raise GenError("%s: %s is selected twice in one set" % (self.path, name))
                seen.add(name)
                if name == "__typename":
                    if sel["selections"] is not None or sel["args"]:
                        raise GenError("%s: __typename has no arguments or selections" % self.path)
                    node.entries.append(("field", Field("__typename", [], ("nonnull", ("named", "String")), None)))
                    first = False
                    continue
                if first and not is_root and not node.is_inline:
                    raise GenError("%s: the set %s must select __typename first" % (self.path, node.qualified_name))
                first = False
                key = self.key_of(node, name)
                if key not in self.types:
                    raise GenError("%s: no type described for %s" % (self.path, key))
                self.used_types.add(key)
                text = self.types[key]
                m = re.match(r"^(.*?)(?: on (\w+))?$", text)
                t = parse_type_ref(m.group(1), "%s: %s" % (self.path, key))
                parent = m.group(2)
                set_node = None
                if sel["selections"] is not None:
                    if parent is None:
                        raise GenError("%s: %s selects fields and needs \"... on Type\"" % (self.path, key))
                    if not self.schema.is_parent(parent):
                        raise GenError("%s: %s is on unknown type %s" % (self.path, key, parent))
                    short = named_of(t)
                    if not is_list(t) and short != upper_first(name):
                        raise GenError("%s: the set of %s is named %s" % (self.path, key, upper_first(name)))
                    if is_list(t) and short[:1] != name[:1].upper():
                        raise GenError("%s: the set of %s has an unexpected name %s" % (self.path, key, short))
                    if short in node.cls_path:
                        raise GenError("%s: %s would nest a class inside one of the same name" % (self.path, key))
                    if any(c.short == short for c in node.children):
                        raise GenError("%s: two sets named %s in %s" % (self.path, short, node.qualified_name))
                    path = node.path + "." + name if node.path else name
                    set_node = SetNode(self, node.cls_path + [short], parent, path, inline_on=node.inline_on)
                    self.build(set_node, sel["selections"], is_root=False)
                    node.children.append(set_node)
                else:
                    if parent is not None:
                        raise GenError("%s: %s selects no fields but names a type" % (self.path, key))
                    base = named_of(t)
                    if base not in BUILTIN_SCALARS and base not in CUSTOM_SCALARS and base not in self.schema.enums:
                        raise GenError("%s: %s has the unknown scalar type %s" % (self.path, key, base))
                if cpp_name(name) in RESERVED_MEMBERS:
                    raise GenError("%s: the field name %s is taken" % (self.path, name))
                node.entries.append(("field", Field(name, sel["args"], t, set_node)))
        if not is_root and not node.is_inline and first:
            raise GenError("%s: the set %s must select __typename" % (self.path, node.qualified_name))

    def build_inline(self, node, selections):
        for sel in selections:
            if sel["kind"] == "field" and sel["name"] == "__typename":
                raise GenError("%s: an inline fragment does not repeat __typename" % self.path)
        self.build(node, selections, is_root=False)


def load_definitions(source, schema):
    defs = OrderedDict()
    for folder in ("fragments", "queries", "mutations"):
        for path in json_files(os.path.join(source, "operations", folder)):
            d = Definition(path, load_json(path), schema, folder)
            expected_file = os.path.splitext(os.path.basename(path))[0]
            if expected_file != d.type_name:
                raise GenError("%s: the file is named after its type %s" % (path, d.type_name))
            if d.type_name in defs:
                raise GenError("%s: %s is described twice" % (path, d.type_name))
            defs[d.type_name] = d
    fragments = {n: d for n, d in defs.items() if d.kind == "fragment"}
    for d in defs.values():
        for s in d.spreads:
            if s not in fragments:
                raise GenError("%s: spreads the unknown fragment %s" % (d.path, s))
        if d.kind != "fragment":
            # The fragments sent with an operation: every fragment it uses, each once.
            needed = []

            def need(name):
                if name in needed:
                    return
                needed.append(name)
                for s in fragments[name].spreads:
                    need(s)
            for s in d.spreads:
                need(s)
            if sorted(needed) != sorted(d.fragment_names) or len(set(d.fragment_names)) != len(d.fragment_names):
                raise GenError("%s: \"fragments\" must list each fragment the document uses once: %s"
                               % (d.path, ", ".join(needed) or "none"))
    return defs, fragments


def folder_of(d):
    return {"query": "queries", "mutation": "mutations", "fragment": "fragments"}[d.kind]


class Emitter:
    """Writes the header and source of one operation or fragment."""

    def __init__(self, schema, d, fragments):
        self.schema = schema
        self.d = d
        self.fragments = fragments
        self.types = OrderedDict()   # key -> (var name, initializer)
        self.header_includes = set()

    # -- output types

    def output_cpp(self, t, set_node):
        if t[0] == "nonnull":
            return self.output_plain(t[1], set_node)
        return "std::optional<%s>" % self.output_plain(t, set_node)

    def output_plain(self, t, set_node):
        if t[0] == "nonnull":
            return self.output_plain(t[1], set_node)
        if t[0] == "list":
            return "std::vector<%s>" % self.output_cpp(t[1], set_node)
        name = t[1]
        if set_node is not None:
            return set_node.cls
        if name in BUILTIN_SCALARS:
            return BUILTIN_SCALARS[name][1]
        if name in CUSTOM_SCALARS:
            return CUSTOM_SCALARS[name][1]
        self.header_includes.add("KorvaneGraphQL/schema/enums/%s.h" % name)
        return "EnumValue<%s>" % name

    def output_type_var(self, t, set_node):
        """A constexpr OutputType describing t; returns the variable's name."""
        if t[0] == "nonnull":
            inner = self.output_type_var(t[1], set_node)
            key = "nonnull:" + inner
            init = "OutputType::nonNull(&%s)" % inner
        elif t[0] == "list":
            inner = self.output_type_var(t[1], set_node)
            key = "list:" + inner
            init = "OutputType::list(&%s)" % inner
        elif set_node is not None:
            key = "object:" + set_node.cls
            init = "OutputType::object(&%s::selectionSetType)" % set_node.cls
        else:
            name = t[1]
            if name in BUILTIN_SCALARS:
                kind = BUILTIN_SCALARS[name][2]
            elif name in CUSTOM_SCALARS:
                kind = CUSTOM_SCALARS[name][2]
            else:
                kind = "enumeration"
            key = "scalar:" + name
            init = "OutputType::scalar(ScalarKind::%s, %s)" % (kind, cpp_string(name))
        if key not in self.types:
            self.types[key] = ("type%d" % len(self.types), init)
        return self.types[key][0]

    # -- what a set offers

    def merged_fields(self, node):
        """Fields that a set offers through the fragments it spreads, by response key."""
        own = {f.name for k, f in node.entries if k == "field"}
        merged = OrderedDict()

        def visit(fragment_name):
            frag = self.fragments[fragment_name]
            for kind, e in frag.root.entries:
                if kind == "field" and e.name != "__typename" and e.name not in own and e.name not in merged:
                    merged[e.name] = (fragment_name, e)
                elif kind == "spread":
                    visit(e)
        for kind, e in node.entries:
            if kind == "spread":
                visit(e)
        return merged

    def direct_spreads(self, node):
        return [e for k, e in node.entries if k == "spread"]

    def parent_ref(self, node):
        if node.parent in self.schema.unions:
            return "ParentType::unionType(&Unions::%s)" % cpp_name(node.parent)
        return "ParentType::objectType(&Objects::%s)" % cpp_name(node.parent)

    # -- header

    def class_decl(self, node, o, indent):
        p = " " * indent
        o(p + "class %s : public SelectionSet {" % node.short)
        o(p + "public:")
        o(p + "    using SelectionSet::SelectionSet;")
        o(p + "    static const SelectionSetType& selectionSetType();")
        if node is self.d.root and self.d.kind == "fragment":
            o(p + "    static constexpr std::string_view fragmentDefinition{%s};" % cpp_string(self.d.document))
        for child in node.children:
            o()
            self.class_decl(child, o, indent + 4)
        spreads = self.direct_spreads(node)
        if spreads:
            o()
            o(p + "    class Fragments {")
            o(p + "    public:")
            o(p + "        explicit Fragments(std::shared_ptr<const ResponseObject> object) : object_(std::move(object)) {}")
            for s in spreads:
                self.header_includes.add("KorvaneGraphQL/operations/fragments/%s.h" % s)
                o(p + "        %s %s() const { return %s(object_); }" % (s, lower_first(s), s))
            o()
            o(p + "    private:")
            o(p + "        std::shared_ptr<const ResponseObject> object_;")
            o(p + "    };")
            o(p + "    Fragments fragments() const { return Fragments(responseObject()); }")
        o()
        for kind, e in node.entries:
            if kind == "field":
                if e.name == "__typename":
                    o(p + "    std::string typename_() const;")
                else:
                    o(p + "    %s %s() const;" % (self.output_cpp(e.type_ref, e.set_node), cpp_name(e.name)))
            elif kind == "inline":
                o(p + "    std::optional<%s> as%s() const;" % (e.short, e.parent))
        for key, (frag, e) in self.merged_fields(node).items():
            femit = Emitter(self.schema, self.fragments[frag], self.fragments)
            ret = femit.output_cpp(e.type_ref, e.set_node)
            self.header_includes.update(femit.header_includes)
            self.header_includes.add("KorvaneGraphQL/operations/fragments/%s.h" % frag)
            o(p + "    %s %s() const { return %s(responseObject()).%s(); }" % (ret, cpp_name(e.name), frag, cpp_name(e.name)))
        o(p + "};")

    def header(self):
        d = self.d
        body = Out()
        if d.kind == "fragment":
            self.class_decl(d.root, body, 0)
        else:
            for v in d.variables:
                self.header_includes.update(self.schema.input_includes(v["type"]))
            body("class %s {" % d.type_name)
            body("public:")
            body("    static constexpr std::string_view operationName{%s};" % cpp_string(d.name))
            body("    static constexpr OperationKind operationKind{OperationKind::%s};" % d.kind)
            body("    static const OperationDocument& operationDocument();")
            body()
            params = ", ".join("%s %s" % (self.schema.input_cpp(v["type"], "variable"), cpp_name(v["name"]))
                               for v in d.variables)
            explicit = "explicit " if len(d.variables) == 1 else ""
            if d.variables:
                body("    %s%s(%s);" % (explicit, d.type_name, params))
            else:
                body("    %s() = default;" % d.type_name)
            body()
            for v in d.variables:
                body("    %s %s;" % (self.schema.input_cpp(v["type"], "variable"), cpp_name(v["name"])))
            if d.variables:
                body()
            body("    // The variables in the document's order, absent ones included; none when the")
            body("    // document declares no variables.")
            body("    std::optional<std::vector<Variable>> variables() const;")
            body("    // The \"variables\" member of the request: absent variables left out; none at all")
            body("    // when the document declares no variables.")
            body("    std::optional<JSONValue> variablesJSON() const { return variablesObject(variables()); }")
            body("    std::size_t hashValue() const { return operationHash(operationKind, operationName, variablesJSON()); }")
            body("    friend bool operator==(const %s& a, const %s& b) { return a.variablesJSON() == b.variablesJSON(); }"
                 % (d.type_name, d.type_name))
            body()
            self.class_decl(d.root, body, 4)
            body()
            body("    // Checks the answer's \"data\" against the selections and keeps it; throws")
            body("    // GraphQLDecodingError and hands out nothing when it does not fit.")
            body("    static Data decodeData(const JSONValue& data) { return Data(decodeResponseData(data, Data::selectionSetType())); }")
            body("};")
        o = Out()
        o(HEADER_NOTE % ("operations/%s/%s.json" % (folder_of(d), d.type_name)))
        o("#pragma once")
        o()
        o('#include "KorvaneGraphQL/SelectionSet.h"')
        if d.kind != "fragment":
            o('#include "KorvaneGraphQL/Operation.h"')
        for inc in sorted(self.header_includes):
            if inc != "KorvaneGraphQL/operations/fragments/%s.h" % d.type_name:
                o('#include "%s"' % inc)
        o()
        o("#include <cstdint>")
        o("#include <memory>")
        o("#include <optional>")
        o("#include <string>")
        o("#include <string_view>")
        o("#include <vector>")
        o()
        o("namespace korvane::KorvaneAPI {")
        o()
        o.lines.extend(body.lines)
        o()
        o("} // namespace korvane::KorvaneAPI")
        if d.kind != "fragment":
            o()
            o("template <>")
            o("struct std::hash<korvane::KorvaneAPI::%s> {" % d.type_name)
            o("    std::size_t operator()(const korvane::KorvaneAPI::%s& value) const { return value.hashValue(); }"
              % d.type_name)
            o("};")
        return o.text()

    # -- source

    def selection_tables(self, node, o):
        for child in node.children:
            self.selection_tables(child, o)
        entries = []
        for kind, e in node.entries:
            if kind == "field":
                tv = self.output_type_var(e.type_ref, e.set_node)
                if e.args:
                    argv = self.argument_table(e.args)
                    entries.append("Selection::field(%s, &%s, %s)" % (cpp_string(e.name), tv, argv))
                else:
                    entries.append("Selection::field(%s, &%s)" % (cpp_string(e.name), tv))
            elif kind == "spread":
                entries.append("Selection::fragmentSpread(&%s::selectionSetType)" % e)
            else:
                entries.append("Selection::inlineFragment(&%s::selectionSetType)" % e.cls)
        self.set_defs.append((node, entries))

    def argument_table(self, arguments):
        """Adds a constexpr table of the arguments (nested objects' tables first); returns its name."""
        args = []
        for aname, av in arguments:
            if av[0] == "variable":
                args.append("Argument::variable(%s, %s)" % (cpp_string(aname), cpp_string(av[1])))
            elif av[0] == "object" and has_variable(av):
                args.append("Argument::object(%s, %s)" % (cpp_string(aname), self.argument_table(av[1])))
            else:
                args.append("Argument::literal(%s, %s)" % (cpp_string(aname), cpp_string(value_json(av))))
        argv = "args%d" % len(self.arg_tables)
        self.arg_tables.append((argv, args))
        return argv

    def source(self):
        d = self.d
        self.arg_tables = []
        self.set_defs = []
        self.selection_tables(d.root, Out())
        o = Out()
        o(HEADER_NOTE % ("operations/%s/%s.json" % (folder_of(d), d.type_name)))
        o('#include "KorvaneGraphQL/operations/%s/%s.h"' % (folder_of(d), d.type_name))
        o()
        o('#include "KorvaneGraphQL/SelectionSetRead.h"')
        o('#include "KorvaneGraphQL/schema/Objects.h"')
        if d.kind != "fragment":
            o('#include "KorvaneGraphQL/InputObject.h"')
        o()
        o("namespace korvane::KorvaneAPI {")
        o()
        o("namespace {")
        for key, (var, init) in self.types.items():
            o("constexpr OutputType %s = %s;" % (var, init))
        for var, args in self.arg_tables:
            o("constexpr Argument %s[] = {%s};" % (var, ", ".join(args)))
        o("} // namespace")
        for node, entries in self.set_defs:
            o()
            o("const SelectionSetType& %s::selectionSetType() {" % node.cls)
            o("    static constexpr Selection selections[] = {")
            for e in entries:
                o("        %s," % e)
            o("    };")
            definition = cpp_string(d.document) if (node is d.root and d.kind == "fragment") else '""'
            o("    static constexpr SelectionSetType type{%s, %s, selections, %s};" % (
                cpp_string(node.qualified_name), self.parent_ref(node), definition))
            o("    return type;")
            o("}")
            for kind, e in node.entries:
                if kind == "field":
                    if e.name == "__typename":
                        o()
                        o("std::string %s::typename_() const { return read<std::string>(\"__typename\"); }" % node.cls)
                    else:
                        ret = self.output_cpp(e.type_ref, e.set_node)
                        o()
                        o("%s %s::%s() const { return read<%s>(%s); }" % (
                            ret, node.cls, cpp_name(e.name), ret, cpp_string(e.name)))
                elif kind == "inline":
                    o()
                    o("std::optional<%s> %s::as%s() const { return readInlineFragment<%s>(); }" % (
                        e.cls, node.cls, e.parent, e.cls))
        if d.kind != "fragment":
            o()
            o("const OperationDocument& %s::operationDocument() {" % d.type_name)
            if d.fragment_names:
                o("    static constexpr OperationDocument::FragmentRef fragments[] = {%s};" % ", ".join(
                    "&%s::selectionSetType" % f for f in d.fragment_names))
                o("    static constexpr OperationDocument document{%s, fragments};" % cpp_string(d.document))
            else:
                o("    static constexpr OperationDocument document{%s, {}};" % cpp_string(d.document))
            o("    return document;")
            o("}")
            if d.variables:
                o()
                params = ", ".join("%s %s_" % (self.schema.input_cpp(v["type"], "variable"), v["name"])
                                   for v in d.variables)
                inits = ", ".join("%s(std::move(%s_))" % (cpp_name(v["name"]), v["name"]) for v in d.variables)
                o("%s::%s(%s)" % (d.type_name, d.type_name, params))
                o("    : %s {}" % inits)
            o()
            o("std::optional<std::vector<Variable>> %s::variables() const {" % d.type_name)
            if d.variables:
                o("    return std::vector<Variable>{")
                for v in d.variables:
                    o("        {%s, variableJSON(%s)}," % (cpp_string(v["name"]), cpp_name(v["name"])))
                o("    };")
            else:
                o("    return std::nullopt;")
            o("}")
        o()
        o("} // namespace korvane::KorvaneAPI")
        return o.text()


def gen_operation_catalog(defs):
    ops = [d for d in defs.values() if d.kind != "fragment"]
    h = Out()
    h(HEADER_NOTE % "operations")
    h("#pragma once")
    h()
    h('#include "KorvaneGraphQL/Operation.h"')
    h()
    h("#include <span>")
    h()
    h("namespace korvane::KorvaneAPI {")
    h()
    h("// Every operation the application sends, for code that works over all of them alike.")
    h("std::span<const OperationCatalogEntry> allOperations();")
    h()
    h("} // namespace korvane::KorvaneAPI")
    c = Out()
    c(HEADER_NOTE % "operations")
    c('#include "KorvaneGraphQL/operations/OperationCatalog.h"')
    for d in ops:
        c('#include "KorvaneGraphQL/operations/%s/%s.h"' % (folder_of(d), d.type_name))
    c()
    c("namespace korvane::KorvaneAPI {")
    c()
    c("std::span<const OperationCatalogEntry> allOperations() {")
    c("    static constexpr OperationCatalogEntry list[] = {")
    for d in ops:
        c("        operationCatalogEntry<%s>(%s)," % (d.type_name, cpp_string(d.type_name)))
    c("    };")
    c("    return list;")
    c("}")
    c()
    c("} // namespace korvane::KorvaneAPI")
    return h.text(), c.text()


# ---------------------------------------------------------------------------------------------

def generate(source):
    schema = Schema(source)
    files = OrderedDict()
    files["KorvaneGraphQL/schema/Objects.h"] = gen_objects_header(schema)
    files["KorvaneGraphQL/schema/Objects.cpp"] = gen_objects_source(schema)
    for name in schema.enums:
        files["KorvaneGraphQL/schema/enums/%s.h" % name] = gen_enum(schema, name)
    h, c = gen_enum_catalog(schema)
    files["KorvaneGraphQL/schema/EnumCatalog.h"] = h
    files["KorvaneGraphQL/schema/EnumCatalog.cpp"] = c
    for name in schema.inputs:
        files["KorvaneGraphQL/schema/inputs/%s.h" % name] = gen_input_header(schema, name)
    files["KorvaneGraphQL/schema/InputObjects.cpp"] = gen_inputs_source(schema)
    defs, fragments = load_definitions(source, schema)
    for d in defs.values():
        e = Emitter(schema, d, fragments)
        base = "KorvaneGraphQL/operations/%s/%s" % (folder_of(d), d.type_name)
        files[base + ".h"] = e.header()
        files[base + ".cpp"] = Emitter(schema, d, fragments).source()
    h, c = gen_operation_catalog(defs)
    files["KorvaneGraphQL/operations/OperationCatalog.h"] = h
    files["KorvaneGraphQL/operations/OperationCatalog.cpp"] = c
    return files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--output", required=True)
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    try:
        files = generate(args.source)
    except GenError as e:
        print("KorvaneGraphQL codegen: %s" % e, file=sys.stderr)
        return 1
    if args.list:
        for rel in files:
            print(os.path.join(args.output, rel))
        return 0
    for rel, text in files.items():
        path = os.path.join(args.output, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except FileNotFoundError:
            pass
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    # A marker that changes whenever the generator ran, so the build can tell it is up to date.
    stamp = os.path.join(args.output, "KorvaneGraphQL", "generated.stamp")
    with open(stamp, "w", encoding="utf-8") as f:
        f.write("\n".join(sorted(files)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
