#!/usr/bin/env python3
"""Checks that the client's layers point down only.

  scripts/check-layers.py [SOURCE_ROOT]

Every source file belongs to one layer through LAYER_OF_PATH (the longest matching path prefix
wins). The check fails when
  - a source file includes a file of a higher layer,
  - headers include each other in a circle, or folders of one layer use each other in a circle (a
    folder here is an entry of LAYER_OF_PATH: a subsystem, or a part of one that the table names),
  - a layer includes a system header it must not use (the engine no Qt, the lower layers no
    Qt widgets),
  - a CMake library mixes files of several layers,
  - a CMake target links a target of a higher layer, or the links form a circle,
  - a lower layer links a Qt module it must not use,
  - a simulator under tools/ includes or links anything of the client but the platform stand-ins,
  - a source file lies in a folder that has no layer yet.
It reads only the source tree (include lines and the CMakeLists.txt files), so it runs without a
build. Exit status 0 when all holds, 1 with one line per fault otherwise.
"""

import os
import re
import sys

# The layers, bottom first. A layer may use its own layer and any layer below it.
LAYERS = [
    "platform",     # stand-ins for platform interfaces, the log library
    "foundation",   # paths, settings, crypto, system information, JSON and other helpers; no widgets
    "contracts",    # the interfaces pages and logic objects reach each other through, and their lookup
    "services",     # cloud transport, session, stores, analytics
    "engine",       # the camera engine: standard C++ and FFmpeg, no Qt
    "camera",       # camera sessions, live-view manager and logic, video widget, sound threads
    "uikit",        # popup base, window chrome, common widgets; knows no page
    "pages",        # the pages and their logic objects
    "application",  # the main window, the application object, the program's start-up
    "tests",        # tests and benchmarks may use every layer
]
RANK = {name: i for i, name in enumerate(LAYERS)}
# The simulators share nothing with the client.
ISLAND = "tools"

LAYER_OF_PATH = {
    "logdll/": "platform",
    "platform/": "platform",
    "platform/p2p/": "platform",
    "platform/d3d/": "platform",
    "platform/dsound/": "platform",
    "platform/lazyload/": "platform",
    "app/": "foundation",
    "app/paths/": "foundation",
    "app/crypto/": "foundation",
    "app/region/": "foundation",
    "app/sysinfo/": "foundation",
    "app/common/": "foundation",
    "app/crash/": "foundation",
    "app/GlobalApplication": "application",
    "app/main.cpp": "application",
    "app/startup/": "application",
    "shell/interface/": "contracts",
    "services/": "services",
    "pbase/": "engine",
    "camera/": "camera",
    "shell/": "uikit",
    "shell/calendar/": "uikit",
    "shell/VQClient": "application",
    "shell/ProgramParts": "application",
    "shell/MainWindowServices": "application",
    "shell/ProgramMainWindowServices": "application",
    "shell/ProgramDAHost": "application",
    "shell/mainframe/": "application",
    "shell/CefWebView/": "uikit",
    "shell/CefWebView/CefApp": "application",
    "account/": "pages",
    "devices/": "pages",
    "liveview/": "pages",
    "binddevice/": "pages",
    "alertmsg/": "pages",
    "cloud/": "pages",
    "cloudbuy/": "pages",
    "auxiliary/": "pages",
    "resources/": "application",
    "tests/": "tests",
    "bench/": "tests",
    "tools/": ISLAND,
}

# Qt modules a layer must not link (prefix match on the CMake target name).
FORBIDDEN_LINKS = {
    "foundation": ["Qt5::Widgets", "Qt5::WebEngine"],
    "contracts": ["Qt5::Widgets", "Qt5::WebEngine"],
    "services": ["Qt5::Widgets", "Qt5::WebEngine"],
    "engine": ["Qt5::"],
}
QT_INCLUDE_DIRS = ["/usr/include/x86_64-linux-gnu/qt5", "/usr/include/qt5"]

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
SKIP_DIRS = {".git"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    best = None
    for prefix, layer in LAYER_OF_PATH.items():
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return best[1] if best else None


def may_use(user, used):
    if user == ISLAND:  # a simulator speaks through the platform stand-ins, as a real peer would
        return used in (ISLAND, "platform")
    if used == ISLAND:  # only tests reach into a simulator
        return user == "tests"
    return RANK[used] <= RANK[user]


def module_of(path):
    """The longest LAYER_OF_PATH prefix of a path: the unit the circle check works on."""
    best = ""
    for prefix in LAYER_OF_PATH:
        if path.startswith(prefix) and len(prefix) > len(best):
            best = prefix
    return best


def is_build_dir(root, rel):
    top = rel.split("/", 1)[0]
    return top.startswith("build") or os.path.exists(os.path.join(root, top, "CMakeCache.txt"))


def source_files(root):
    out = []
    for d, dirs, files in os.walk(root):
        rel = os.path.relpath(d, root)
        rel = "" if rel == "." else rel.replace(os.sep, "/")
        if rel and (rel.split("/")[0] in SKIP_DIRS or is_build_dir(root, rel)):
            dirs[:] = []
            continue
        dirs.sort()
        for f in sorted(files):
            path = f"{rel}/{f}" if rel else f
            if f.endswith(SOURCE_SUFFIXES) or f == "CMakeLists.txt":
                out.append(path)
    return out


def widget_headers():
    for base in QT_INCLUDE_DIRS:
        d = os.path.join(base, "QtWidgets")
        if os.path.isdir(d):
            return {n for n in os.listdir(d) if n.startswith("Q")}
    return set()


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def check_includes(root, files, faults):
    widgets = widget_headers()
    modules = {}  # module -> modules it includes (same layer only)
    headers = {}  # header -> headers it includes
    for path in files:
        if not path.endswith(SOURCE_SUFFIXES):
            continue
        user = layer_of(path)
        if user is None:
            faults.append(f"{path}: in no layer; give its folder a layer in LAYER_OF_PATH")
            continue
        module = module_of(path)
        for number, line in enumerate(read(root, path).splitlines(), 1):
            m = INCLUDE_RE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            if kind == "<":
                base = name.split("/")[-1]
                if user == "engine" and (name.startswith("Q") or name.startswith("qt")):
                    faults.append(f"{path}:{number}: the engine uses no Qt: <{name}>")
                elif user in FORBIDDEN_LINKS and (base in widgets or name.startswith("QtWidgets")):
                    faults.append(f"{path}:{number}: the {user} layer uses no Qt widgets: <{name}>")
                continue
            here = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
            if os.path.isfile(os.path.join(root, here)):
                target = here
            elif os.path.isfile(os.path.join(root, name)):
                target = os.path.normpath(name).replace(os.sep, "/")
            else:
                continue  # generated (ui_*.h, moc) or a system header in quotes
            used = layer_of(target)
            if used is None:
                continue
            if not may_use(user, used):
                faults.append(f"{path}:{number}: {user} layer includes {target} of the {used} layer")
            elif used == user and user not in ("tests", ISLAND) and module_of(target) != module:
                modules.setdefault(module, set()).add(module_of(target))
            if not path.endswith((".cpp", ".cc", ".c")):
                headers.setdefault(path, set()).add(target)
    for circle in cycles(headers):
        faults.append("header include circle: " + " -> ".join(circle + [circle[0]]))
    for circle in cycles(modules):
        faults.append("folders use each other: " + " <-> ".join(circle))


def cycles(graph):
    """The strongly connected components of more than one node, each as a sorted list."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = [0]
    nodes = sorted(set(graph) | {n for targets in graph.values() for n in targets})

    def visit(start):
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    n = stack.pop()
                    on_stack.discard(n)
                    component.append(n)
                    if n == node:
                        break
                if len(component) > 1:
                    out.append(sorted(component))

    for n in nodes:
        if n not in index:
            visit(n)
    return sorted(out)


# ---- the CMake target graph ----

COMMAND_RE = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(")
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT", "MODULE", "ALIAS",
            "EXCLUDE_FROM_ALL", "IMPORTED", "GLOBAL", "WIN32", "MACOSX_BUNDLE"}


def commands(text):
    """(name, arguments, line) of every command of a CMakeLists.txt."""
    text = re.sub(r"#[^\n]*", "", text)
    pos = 0
    while True:
        m = COMMAND_RE.search(text, pos)
        if not m:
            return
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        args = re.findall(r'"[^"]*"|[^\s()]+', text[m.end():i - 1])
        yield m.group(1), [a.strip('"') for a in args], text.count("\n", 0, m.start()) + 1
        pos = i


def resolve_source(root, cmake_dir, name):
    name = name.replace("${CMAKE_SOURCE_DIR}/", "").replace("${CMAKE_CURRENT_SOURCE_DIR}/", cmake_dir + "/" if cmake_dir else "")
    if "${" in name or "$<" in name:
        return None
    path = name if name.startswith(tuple(LAYER_OF_PATH)) and os.path.exists(os.path.join(root, name)) else \
        os.path.normpath(os.path.join(cmake_dir, name)).replace(os.sep, "/")
    return path


def check_targets(root, files, faults):
    sources, links, where = {}, {}, {}
    for cm in files:
        if not cm.endswith("CMakeLists.txt"):
            continue
        cmake_dir = os.path.dirname(cm)
        for name, args, line in commands(read(root, cm)):
            if name in ("add_library", "add_executable") and args and "${" not in args[0]:
                if "ALIAS" in args or "IMPORTED" in args:
                    continue
                target = args[0]
                where.setdefault(target, f"{cm}:{line}")
                sources.setdefault(target, set()).update(
                    s for s in (resolve_source(root, cmake_dir, a) for a in args[1:] if a not in KEYWORDS) if s)
                links.setdefault(target, set())
            elif name == "target_sources" and args:
                sources.setdefault(args[0], set()).update(
                    s for s in (resolve_source(root, cmake_dir, a) for a in args[1:] if a not in KEYWORDS) if s)
            elif name == "target_link_libraries" and args:
                links.setdefault(args[0], set()).update(a for a in args[1:] if a not in KEYWORDS)
            elif name in ("omd_test", "omd_fuzzer", "omd_benchmark") and args and "${" not in args[0]:
                target = args[0]
                where.setdefault(target, f"{cm}:{line}")
                section, srcs, libs = None, set(), set()
                for a in args[1:]:
                    if a.isupper() and a.replace("_", "").isalpha():
                        section = a
                    elif section == "SOURCES":
                        s = resolve_source(root, cmake_dir, a)
                        if s:
                            srcs.add(s)
                    elif section == "LIBS":
                        libs.add(a)
                sources.setdefault(target, set()).update(srcs)
                links.setdefault(target, set()).update(libs)
            elif name == "omd_finish_program":
                sources.setdefault("OMDeskClient", set()).add("app/main.cpp")
                links.setdefault("OMDeskClient", set())
    ours = {t for t in sources if sources[t] or t in where}
    layer = {}
    for target in sorted(ours):
        layers = {layer_of(s) for s in sources[target] if layer_of(s)}
        if len(layers) > 1 and "tests" not in layers:
            detail = ", ".join(f"{l}: {min(s for s in sources[target] if layer_of(s) == l)}" for l in sorted(layers, key=RANK.get))
            faults.append(f"{where.get(target, target)}: target {target} mixes layers ({detail})")
        if layers:
            layer[target] = max(layers, key=lambda l: RANK.get(l, len(LAYERS)))
    graph = {}
    for target in sorted(layer):
        for dep in sorted(links.get(target, ())):
            for banned in FORBIDDEN_LINKS.get(layer[target], []):
                if dep.startswith(banned):
                    faults.append(f"{where.get(target, target)}: {target} of the {layer[target]} layer links {dep}")
            if dep in layer:
                graph.setdefault(target, set()).add(dep)
                if not may_use(layer[target], layer[dep]):
                    faults.append(f"{where.get(target, target)}: {target} of the {layer[target]} layer links "
                                  f"{dep} of the {layer[dep]} layer")
    for circle in cycles(graph):
        faults.append("link circle: " + " -> ".join(circle + [circle[0]]))
    return layer


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = source_files(root)
    faults = []
    check_includes(root, files, faults)
    check_targets(root, files, faults)
    for f in faults:
        print(f)
    if faults:
        print(f"layer check: {len(faults)} fault(s); see ARCHITECTURE.md for the layers", file=sys.stderr)
        return 1
    print("layer check: every include and link points down, no circles")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
