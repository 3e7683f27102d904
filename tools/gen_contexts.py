#!/usr/bin/env python3
"""Writes the typed code of the entity contexts from their declarations.

Each declaration (src/game/core/contexts/<context>.json) lists the context's components
in index order. From it this script writes, per context, the component records, the
index table (<Ctx>ComponentsLookup), the matcher table (<Ctx>Matcher), the entity and
context types with their accessors, the listener interfaces and operations, and the
change event and cleanup systems with their groups; and, over all contexts, `Contexts`.
"""
import argparse
import json
import os
import sys

SCALARS = {"int": "int", "float": "float", "bool": "bool"}
TYPES = {
    "int": "int",
    "float": "float",
    "bool": "bool",
    "string": "std::string",
    "vector2": "engine::Vector2",
    "vector3": "engine::Vector3",
    "quaternion": "engine::Quaternion",
}
FLAG_PREFIXES = {"is", "isStatic", "request", "systemTrigger", "transition"}


class DeclError(Exception):
    pass


def lower_first(s):
    return s[:1].lower() + s[1:]


def upper_first(s):
    return s[:1].upper() + s[1:]


def cpp_type(t):
    return TYPES.get(t, t)


def param_type(t):
    c = cpp_type(t)
    if t in SCALARS or c.endswith("*"):
        return c
    return c  # by value, moved into the record


def listener_arg_type(t):
    c = cpp_type(t)
    if t in SCALARS or c.endswith("*") or t in ("vector2", "vector3", "quaternion"):
        return c
    return "const " + c + "&"


class Component:
    def __init__(self, ctx, index, d, where):
        self.ctx = ctx
        self.index = index
        try:
            self.name = d["name"]
        except KeyError:
            raise DeclError(f"{where}: component {index} has no 'name'")
        self.listener_of = d.get("listenerOf")
        self.namespace = d.get("namespace", "" if self.listener_of else ctx.namespace)
        self.class_name = self.name if d.get("noSuffix") else self.name + "Component"
        self.full_type_name = (self.namespace + "." if self.namespace else "") + self.class_name
        self.flag = d.get("flag")  # the flag property's prefix
        self.unique = bool(d.get("unique"))
        self.saved = bool(d.get("saved"))
        self.minimum = d.get("minimum")  # a saved int below it is mended to it on load
        self.event = bool(d.get("event"))
        self.cleanup = d.get("cleanup")  # "remove" | "destroy"
        self.fields = [tuple(f) for f in d.get("fields", [])]
        if self.listener_of:
            self.fields = [("value", f"std::vector<I{self.listener_of}Listener*>")]
        if self.flag is not None:
            if self.fields:
                raise DeclError(f"{where}: {self.name} is a flag and has fields")
            if self.flag not in FLAG_PREFIXES:
                raise DeclError(f"{where}: {self.name}: unknown flag prefix '{self.flag}'")
        elif not self.fields:
            raise DeclError(f"{where}: {self.name} has neither 'flag' nor 'fields'")
        if self.saved and (len(self.fields) != 1 or self.fields[0][1] not in ("int", "bool")):
            raise DeclError(f"{where}: {self.name} is saved but is not one int or bool field")
        if self.minimum is not None and not (
                self.saved and self.fields[0][1] == "int" and isinstance(self.minimum, int)):
            raise DeclError(f"{where}: {self.name}: 'minimum' is for a saved int, as an integer")
        if self.cleanup not in (None, "remove", "destroy"):
            raise DeclError(f"{where}: {self.name}: unknown cleanup '{self.cleanup}'")

    @property
    def is_flag(self):
        return self.flag is not None

    @property
    def prop(self):  # flag property name
        return self.flag + self.name

    @property
    def accessor(self):
        return lower_first(self.name)


class ContextDecl:
    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as f:
            try:
                d = json.load(f)
            except json.JSONDecodeError as e:
                raise DeclError(f"{path}: not valid JSON: {e}")
        self.name = d["name"]
        self.namespace = d.get("namespace", "Core.Components")
        self.includes = d.get("includes", [])
        self.forward = d.get("forward", [])
        self.components = [
            Component(self, i, c, f"{path}: components[{i}]") for i, c in enumerate(d["components"])
        ]
        self.by_name = {c.name: c for c in self.components}
        if len(self.by_name) != len(self.components):
            raise DeclError(f"{path}: a component name appears twice")
        expected = d.get("totalComponents")
        if expected is not None and expected != len(self.components):
            raise DeclError(f"{path}: {len(self.components)} components declared, {expected} expected")
        for c in self.components:
            if c.event:
                lc = self.by_name.get(c.name + "Listener")
                if not lc or lc.listener_of != c.name:
                    raise DeclError(f"{path}: {c.name} has an event but no {c.name}Listener component")
            if c.listener_of and (c.listener_of not in self.by_name or not self.by_name[c.listener_of].event):
                raise DeclError(f"{path}: {c.name} listens to {c.listener_of}, which has no event")
        # Event systems run in the order of their listener components' indices.
        self.events = [self.by_name[c.listener_of] for c in self.components if c.listener_of]
        self.cleanups = []
        for n in d.get("cleanupOrder", []):
            c = self.by_name.get(n)
            if not c or not c.cleanup:
                raise DeclError(f"{path}: cleanupOrder names {n}, which has no cleanup")
            self.cleanups.append(c)
        missing = [c.name for c in self.components if c.cleanup and c not in self.cleanups]
        if missing:
            raise DeclError(f"{path}: cleanupOrder lacks {', '.join(missing)}")

    @property
    def entity(self):
        return self.name + "Entity"

    @property
    def context(self):
        return self.name + "Context"

    @property
    def lookup(self):
        return self.name + "ComponentsLookup"

    @property
    def matcher(self):
        return self.name + "Matcher"

    @property
    def stem(self):
        return self.name.lower()


def params(c):
    return ", ".join(f"{param_type(t)} new{upper_first(n)}" for n, t in c.fields)


def fill(c, var):
    out = []
    for n, t in c.fields:
        if t in SCALARS or cpp_type(t).endswith("*"):
            out.append(f"  {var}->{n} = new{upper_first(n)};")
        else:
            out.append(f"  {var}->{n} = std::move(new{upper_first(n)});")
    return "\n".join(out)


def gen_header(ctx):
    E, C, L, M = ctx.entity, ctx.context, ctx.lookup, ctx.matcher
    o = []
    w = o.append
    w("// Generated by tools/gen_contexts.py from " + os.path.basename(ctx.path) + ". Do not edit.")
    w("#pragma once")
    w("#include <string>\n#include <vector>\n")
    w('#include "ecs/context.h"\n#include "ecs/systems.h"')
    for inc in ctx.includes:
        w(f'#include "{inc}"')
    w("")
    for fwd in ctx.forward:
        ns, _, cls = fwd.rpartition("::")
        w(f"namespace {ns} {{ class {cls}; }}" if ns else f"class {cls};")
    w("\nnamespace game {\n")
    w(f"class {E};\nclass {C};\n")
    # listener interfaces
    for c in ctx.events:
        if c.is_flag:
            w(f"class I{c.name}Listener {{\n public:\n  virtual ~I{c.name}Listener() = default;\n"
              f"  virtual void On{c.name}({E}& entity) = 0;\n}};\n")
        else:
            t = listener_arg_type(c.fields[0][1])
            w(f"class I{c.name}Listener {{\n public:\n  virtual ~I{c.name}Listener() = default;\n"
              f"  virtual void On{c.name}({E}& entity, {t} value) = 0;\n}};\n")
    # component records
    for c in ctx.components:
        bases = "ecs::IComponent" + (", ISavebleData" if c.saved else "")
        w(f"struct {c.class_name} : {bases} {{")
        w(f'  static constexpr const char* kFullTypeName = "{c.full_type_name}";')
        w("  static const ecs::ComponentInfo info;")
        for n, t in c.fields:
            init = "{}" if t in SCALARS else ""
            w(f"  {cpp_type(t)} {n}{init};")
        owned = [n for n, t in c.fields if cpp_type(t).startswith("std::unique_ptr<")]
        if owned:
            w("  void releaseOwned() override { " + " ".join(f"{n}.reset();" for n in owned) + " }")
        if c.saved:
            w("  SavedValue GetValue() const override { return value; }")
            if c.fields[0][1] == "int":
                conv = "savedInt(newValue" + ("" if c.minimum is None else f", {c.minimum}") + ")"
            else:
                conv = "savedBool(newValue)"
            w(f"  void SetValue(const nlohmann::json& newValue) override {{ value = {conv}; }}")
        w("};\n")
    # lookup
    w(f"struct {L} {{")
    for c in ctx.components:
        w(f"  static constexpr int {c.name} = {c.index};")
    w(f"  static constexpr int TotalComponents = {len(ctx.components)};")
    w("  static const std::vector<std::string> componentNames;")
    w("  static const ecs::ComponentTable componentTypes;")
    w("};\n")
    # matcher table
    w(f"struct {M} {{")
    for c in ctx.components:
        w(f"  static const ecs::Matcher& {c.name}();")
    w("  static ecs::Matcher AllOf(std::initializer_list<int> indices);")
    w("  static ecs::Matcher AllOf(std::initializer_list<ecs::Matcher> matchers);")
    w("  static ecs::Matcher AnyOf(std::initializer_list<int> indices);")
    w("  static ecs::Matcher AnyOf(std::initializer_list<ecs::Matcher> matchers);")
    w("};\n")
    # entity
    w(f"class {E} : public ecs::Entity {{\n public:\n  {E}() = default;\n")
    for c in ctx.components:
        if c.is_flag:
            w(f"  bool {c.prop}() const {{ return hasComponent({L}::{c.name}); }}")
            w(f"  {E}& {c.prop}(bool value);")
        else:
            w(f"  {c.class_name}& {c.accessor}() const {{ return get<{c.class_name}>({L}::{c.name}); }}")
            w(f"  bool has{c.name}() const {{ return hasComponent({L}::{c.name}); }}")
            w(f"  {E}& Add{c.name}({params(c)});")
            w(f"  {E}& Replace{c.name}({params(c)});")
            w(f"  {E}& Remove{c.name}();")
        if c.listener_of:
            w(f"  {E}& Add{c.name}(I{c.listener_of}Listener* value);")
            w(f"  {E}& Remove{c.name}(I{c.listener_of}Listener* value, bool removeComponentWhenEmpty = true);")
    w("};\n")
    # context
    w(f"class {C} : public ecs::Context<{E}> {{\n public:\n  {C}();\n")
    for c in ctx.components:
        if not c.unique:
            continue
        w(f"  {E}* {c.accessor}Entity() {{ return getGroup({M}::{c.name}()).getSingleEntity(); }}")
        w("  // The entity, or an ecs::EcsError naming the accessor used and the context.")
        w(f'  {E}& require{c.name}Entity(const char* accessor = "{c.accessor}Entity()");')
        if c.is_flag:
            w(f"  bool {c.prop}() {{ return {c.accessor}Entity() != nullptr; }}")
            w(f"  {C}& {c.prop}(bool value);")
        else:
            w(f'  {c.class_name}& {c.accessor}() {{ return require{c.name}Entity("{c.accessor}()").{c.accessor}(); }}')
            w(f"  bool has{c.name}() {{ return {c.accessor}Entity() != nullptr; }}")
            w(f"  {E}& Set{c.name}({params(c)});")
            w(f"  {E}& Replace{c.name}({params(c)});")
            w(f"  void Remove{c.name}();")
    w("};\n")
    # event systems
    for c in ctx.events:
        w(f"class {c.name}EventSystem : public ecs::ReactiveSystem<{E}> {{\n public:")
        w(f"  explicit {c.name}EventSystem({C}& context);\n\n protected:")
        w(f"  bool filter({E}& entity) override;")
        w(f"  void act(std::vector<{E}*>& entities) override;\n\n private:")
        w(f"  std::vector<I{c.name}Listener*> listenerBuffer_;\n}};\n")
    # cleanup systems
    for c in ctx.cleanups:
        w(f"class {cleanup_name(ctx, c)} : public ecs::ICleanupSystem {{\n public:")
        w(f"  explicit {cleanup_name(ctx, c)}({C}& context);")
        w("  void cleanup() override;\n\n private:")
        w(f"  ecs::Group<{E}>& group_;\n  std::vector<{E}*> entityBuffer_;\n}};\n")
    w("}  // namespace game")
    return "\n".join(o) + "\n"


def cleanup_name(ctx, c):
    verb = "Destroy" if c.cleanup == "destroy" else "Remove"
    return f"{verb}{c.name}{ctx.name}System"


def gen_source(ctx):
    E, C, L, M = ctx.entity, ctx.context, ctx.lookup, ctx.matcher
    o = []
    w = o.append
    w("// Generated by tools/gen_contexts.py. Do not edit.")
    w(f'#include "game/generated/{ctx.stem}_context.h"\n')
    w('#include "ecs/errors.h"\n\n#include <algorithm>\n')
    w("namespace game {\n")
    for c in ctx.components:
        w(f"const ecs::ComponentInfo {c.class_name}::info{{\"{c.name}\", kFullTypeName, "
          f"{'true' if c.is_flag else 'false'}, [] {{ return std::unique_ptr<ecs::IComponent>(new {c.class_name}()); }}}};")
    w("")
    w(f"const std::vector<std::string> {L}::componentNames{{")
    for c in ctx.components:
        w(f'    "{c.name}",')
    w("};\n")
    w(f"const ecs::ComponentTable {L}::componentTypes{{")
    for c in ctx.components:
        w(f"    &{c.class_name}::info,")
    w("};\n")
    for c in ctx.components:
        w(f"const ecs::Matcher& {M}::{c.name}() {{")
        w(f"  static const ecs::Matcher matcher = ecs::Matcher::AllOf({{{L}::{c.name}}}).withComponentNames(&{L}::componentNames);")
        w("  return matcher;\n}")
    for kind in ("AllOf", "AnyOf"):
        w(f"ecs::Matcher {M}::{kind}(std::initializer_list<int> indices) {{")
        w(f"  return ecs::Matcher::{kind}(std::vector<int>(indices)).withComponentNames(&{L}::componentNames);\n}}")
        w(f"ecs::Matcher {M}::{kind}(std::initializer_list<ecs::Matcher> matchers) {{")
        w(f"  return ecs::Matcher::{kind}(matchers).withComponentNames(&{L}::componentNames);\n}}")
    w("")
    # entity members
    for c in ctx.components:
        idx = f"{L}::{c.name}"
        if c.is_flag:
            w(f"{E}& {E}::{c.prop}(bool value) {{")
            w(f"  if (value != {c.prop}()) {{")
            w(f"    if (value) {{\n      addFlag({idx});\n    }} else {{\n      removeComponent({idx});\n    }}")
            w("  }\n  return *this;\n}")
        else:
            for verb, op in (("Add", "addComponent"), ("Replace", "replaceComponent")):
                w(f"{E}& {E}::{verb}{c.name}({params(c)}) {{")
                w(f"  auto component = createComponent<{c.class_name}>({idx});")
                w(fill(c, "component"))
                w(f"  {op}({idx}, std::move(component));\n  return *this;\n}}")
            w(f"{E}& {E}::Remove{c.name}() {{\n  removeComponent({idx});\n  return *this;\n}}")
        if c.listener_of:
            w(f"{E}& {E}::Add{c.name}(I{c.listener_of}Listener* value) {{")
            w(f"  auto listeners = has{c.name}() ? std::move({c.accessor}().value) : std::vector<I{c.listener_of}Listener*>();")
            w("  listeners.push_back(value);")
            w(f"  return Replace{c.name}(std::move(listeners));\n}}")
            w(f"{E}& {E}::Remove{c.name}(I{c.listener_of}Listener* value, bool removeComponentWhenEmpty) {{")
            w(f"  auto listeners = std::move({c.accessor}().value);")
            w("  auto it = std::find(listeners.begin(), listeners.end(), value);")
            w("  if (it != listeners.end()) listeners.erase(it);")
            w(f"  if (removeComponentWhenEmpty && listeners.empty()) return Remove{c.name}();")
            w(f"  return Replace{c.name}(std::move(listeners));\n}}")
    w("")
    # context
    w(f"{C}::{C}()\n    : ecs::Context<{E}>(ecs::ContextInfo{{\"{ctx.name}\", {L}::componentNames, {L}::componentTypes, 0}}) {{}}\n")
    for c in ctx.components:
        if not c.unique:
            continue
        w(f"{E}& {C}::require{c.name}Entity(const char* accessor) {{")
        w(f"  {E}* entity = {c.accessor}Entity();")
        w(f'  if (!entity) throw ecs::EcsError(std::string(accessor) + ": no entity of the " + name() + " context has {c.name}");')
        w("  return *entity;\n}")
        if c.is_flag:
            w(f"{C}& {C}::{c.prop}(bool value) {{")
            w(f"  {E}* entity = {c.accessor}Entity();")
            w(f"  if (value && !entity) {{\n    createEntity()->{c.prop}(true);\n  }} else if (!value && entity) {{\n    entity->destroy();\n  }}")
            w("  return *this;\n}")
        else:
            args = ", ".join(("std::move(new%s)" % upper_first(n)) if not (t in SCALARS or cpp_type(t).endswith("*")) else "new" + upper_first(n) for n, t in c.fields)
            w(f"{E}& {C}::Set{c.name}({params(c)}) {{")
            w(f"  if (has{c.name}()) {{")
            w(f'    throw ecs::EcsError("Could not set {c.name}!\\n" + name() + " already has an entity with {c.full_type_name}!",')
            w(f'                        "You should check if the context already has a {c.accessor}Entity before setting it or use context.Replace{c.name}().");')
            w("  }")
            w(f"  {E}* entity = createEntity();\n  entity->Add{c.name}({args});\n  return *entity;\n}}")
            w(f"{E}& {C}::Replace{c.name}({params(c)}) {{")
            w(f"  {E}* entity = {c.accessor}Entity();")
            w(f"  if (!entity) return Set{c.name}({args});")
            w(f"  entity->Replace{c.name}({args});\n  return *entity;\n}}")
            w(f'void {C}::Remove{c.name}() {{ require{c.name}Entity("Remove{c.name}()").destroy(); }}')
    w("")
    for c in ctx.events:
        w(f"{c.name}EventSystem::{c.name}EventSystem({C}& context)")
        w(f"    : ecs::ReactiveSystem<{E}>(context, {M}::{c.name}()) {{}}")
        has = f"entity.{c.prop}()" if c.is_flag else f"entity.has{c.name}()"
        w(f"bool {c.name}EventSystem::filter({E}& entity) {{ return {has} && entity.has{c.name}Listener(); }}")
        w(f"void {c.name}EventSystem::act(std::vector<{E}*>& entities) {{")
        w("  for (auto* e : entities) {")
        if not c.is_flag:
            w(f"    auto value = e->{c.accessor}().{c.fields[0][0]};")
        w(f"    listenerBuffer_.assign(e->{c.accessor}Listener().value.begin(), e->{c.accessor}Listener().value.end());")
        call = f"On{c.name}(*e)" if c.is_flag else f"On{c.name}(*e, value)"
        w(f"    for (auto* listener : listenerBuffer_) listener->{call};")
        w("  }\n}")
    for c in ctx.cleanups:
        n = cleanup_name(ctx, c)
        w(f"{n}::{n}({C}& context) : group_(context.getGroup({M}::{c.name}())) {{}}")
        w(f"void {n}::cleanup() {{")
        w("  group_.getEntities(entityBuffer_);")
        if c.cleanup == "destroy":
            act = "e->destroy();"
        elif c.is_flag:
            act = f"e->{c.prop}(false);"
        else:
            act = f"e->Remove{c.name}();"
        w(f"  for (auto* e : entityBuffer_) {act}\n}}")
    w("\n}  // namespace game")
    return "\n".join(o) + "\n"


def gen_contexts(ctxs):
    h = ["// Generated by tools/gen_contexts.py. Do not edit.", "#pragma once", "#include <memory>", "#include <vector>\n"]
    for c in ctxs:
        h.append(f'#include "game/generated/{c.stem}_context.h"')
    h.append("\nnamespace game {\n")
    h.append("// The one holder of every entity context.\nclass Contexts {\n public:")
    h.append("  // The contexts the current runtime's scripts and systems share: per runtime, made on")
    h.append("  // first read (engine::Runtime::state). Throws std::logic_error when no runtime is current.")
    h.append("  static Contexts& sharedInstance();")
    h.append("  // Starts the current runtime's contexts afresh (a reloaded scene, tests).")
    h.append("  static void resetSharedInstance();\n")
    h.append("  Contexts() = default;")
    h.append("  Contexts(const Contexts&) = delete;\n  Contexts& operator=(const Contexts&) = delete;\n")
    for c in ctxs:
        h.append(f"  {c.context} {c.stem};")
    h.append("\n  std::vector<ecs::ContextBase*> allContexts();\n};\n")
    for c in ctxs:
        for kind, items in (("EventSystems", c.events), ("CleanupSystems", c.cleanups)):
            if not items:
                continue
            h.append(f"class {c.name}{kind} : public ecs::Systems {{\n public:\n  explicit {c.name}{kind}(Contexts& contexts);\n}};\n")
    h.append("}  // namespace game")
    s = ["// Generated by tools/gen_contexts.py. Do not edit.", '#include "game/generated/contexts.h"\n', '#include "engine/runtime.h"\n', "namespace game {\n"]
    s.append("Contexts& Contexts::sharedInstance() { return engine::Runtime::current().state<Contexts>(); }\n")
    s.append("void Contexts::resetSharedInstance() { engine::Runtime::current().resetState<Contexts>(); }\n")
    s.append("std::vector<ecs::ContextBase*> Contexts::allContexts() {\n  return {" + ", ".join("&" + c.stem for c in ctxs) + "};\n}\n")
    for c in ctxs:
        for kind, items in (("EventSystems", c.events), ("CleanupSystems", c.cleanups)):
            if not items:
                continue
            s.append(f"{c.name}{kind}::{c.name}{kind}(Contexts& contexts) {{")
            for it in items:
                cls = f"{it.name}EventSystem" if kind == "EventSystems" else cleanup_name(c, it)
                s.append(f"  add<{cls}>(contexts.{c.stem});")
            s.append("}\n")
    s.append("}  // namespace game")
    return "\n".join(h) + "\n", "\n".join(s) + "\n"


ORDER = ["Advertisement", "Analytic", "Audio", "Game", "Input", "State", "Ui"]


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("decls", nargs="+")
    a = ap.parse_args()
    try:
        ctxs = [ContextDecl(p) for p in a.decls]
    except (DeclError, KeyError) as e:
        print(f"gen_contexts: {e}", file=sys.stderr)
        return 1
    ctxs.sort(key=lambda c: ORDER.index(c.name) if c.name in ORDER else len(ORDER))
    os.makedirs(a.out, exist_ok=True)
    for c in ctxs:
        write_if_changed(os.path.join(a.out, f"{c.stem}_context.h"), gen_header(c))
        write_if_changed(os.path.join(a.out, f"{c.stem}_context.cpp"), gen_source(c))
    h, s = gen_contexts(ctxs)
    write_if_changed(os.path.join(a.out, "contexts.h"), h)
    write_if_changed(os.path.join(a.out, "contexts.cpp"), s)
    return 0


if __name__ == "__main__":
    sys.exit(main())
