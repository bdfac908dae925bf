#!/usr/bin/env python3
"""Checks that the client's layers point down only.

  scripts/check-layers.py [--graph FILE | --scratch DIR] [SOURCE_ROOT]

Every source file belongs to one layer through LAYER_OF_PATH (the longest matching path prefix
wins), and every page folder to one level of PAGE_LEVELS. The check fails when
  - a source file includes a file of a higher layer, or a page includes a page folder of its own
    or a higher level (an include in quotes or in angle brackets: `<x/y.h>` that names a file of
    the source tree is a project include, as the source root is on the include path),
  - headers include each other in a circle, or folders of one layer use each other in a circle (a
    folder here is an entry of LAYER_OF_PATH: a subsystem, or a part of one that the table names),
  - a file includes a system header its place must not use (the engine no Qt; Qt widgets only
    from the UI kit up and in WIDGET_FOLDERS),
  - a CMake library mixes files of several layers or of several page folders,
  - a CMake target links a target of a higher layer or page level, or the links form a circle,
  - a target links a Qt module its place must not use,
  - a simulator under tools/ includes or links anything of the client but the platform stand-ins,
  - a source file lies in a folder that has no layer yet, or a page folder has no level.

Includes are read from the source tree. Links are read from the target graph that CMake itself
resolved (variables expanded, aliases followed), which every configure writes to
<build>/omd_layer_graph.txt (cmake/OmdLayerGraph.cmake). With --graph the check reads that file
of a configured tree; otherwise it configures a scratch tree (no build) in DIR (--scratch, kept
for the next run) or in a temporary folder. Exit status 0 when all holds, 1 with one line per
fault otherwise.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# The layers, bottom first. A layer may use its own layer and any layer below it.
LAYERS = [
    "platform",     # stand-ins for platform interfaces, the log library
    "foundation",   # paths, settings, crypto, system information, JSON and other helpers; no widgets
    "contracts",    # the interfaces pages and logic objects reach each other through, and their lookup
    "services",     # cloud transport, session, stores, analytics
    "engine",       # the camera engine: standard C++ and FFmpeg, no Qt
    "camera",       # camera sessions, live-view manager and logic, video widget, sound threads
    "uikit",        # popup base, window chrome, common widgets; knows no page
    "pages",        # the pages and their logic objects, in the levels of PAGE_LEVELS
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

# The page folders in their order, bottom first. A page folder uses only page folders of a lower
# level (by an include line or a link), never one of its own level or above.
PAGE_LEVELS = [
    # windows and popups of their own, which the live view and the main window open: the sign-in
    # window, the add-camera wizard, the purchase window, the update, feedback and ads popups
    ["account/", "binddevice/", "cloudbuy/", "auxiliary/"],
    # the right pane and its live-view pages: one camera, the group grid, their tips and menus
    ["liveview/"],
    # the device list and its groups, the alert list and the alert player: over the live view
    ["devices/", "alertmsg/"],
    # cloud playback, the cloud pictures and the cloud lists: over the live view and the devices
    ["cloud/"],
]
PAGE_LEVEL = {folder: level for level, folders in enumerate(PAGE_LEVELS) for folder in folders}

# Qt widgets (the QtWidgets headers, the widget modules' link targets) are used from the UI kit
# up, and below it only in these folders: what puts pictures on a window.
WIDGETS_FROM = "uikit"
WIDGET_FOLDERS = [
    "platform/d3d/",    # the Direct3D and DirectDraw stand-ins present on a widget's window
    "camera/render/",   # the video widget and the windows the pictures are drawn to
    "camera/showmgr/",  # the live-view manager, which places the views in their pages
]
WIDGET_LINKS = ("Qt5::Widgets", "Qt5::WebEngine")
# The engine uses no Qt at all.
QT_LINKS = ("Qt5::",)
QT_INCLUDE_DIRS = ["/usr/include/x86_64-linux-gnu/qt5", "/usr/include/qt5"]
WIDGET_MODULES = ["QtWidgets", "QtWebEngineWidgets"]

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
SKIP_DIRS = {".git"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
GRAPH_FILE = "omd_layer_graph.txt"


def longest_prefix(path, prefixes):
    best = None
    for prefix in prefixes:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best)):
            best = prefix
    return best


def layer_of(path):
    prefix = longest_prefix(path, LAYER_OF_PATH)
    return LAYER_OF_PATH[prefix] if prefix else None


def module_of(path):
    """The longest LAYER_OF_PATH prefix of a path: the unit the circle check works on."""
    return longest_prefix(path, LAYER_OF_PATH) or ""


def page_folder(path):
    return longest_prefix(path, PAGE_LEVEL) if layer_of(path) == "pages" else None


def may_use(user, used):
    if user == ISLAND:  # a simulator speaks through the platform stand-ins, as a real peer would
        return used in (ISLAND, "platform")
    if used == ISLAND:  # only tests reach into a simulator
        return user == "tests"
    return RANK[used] <= RANK[user]


def page_fault(user_folder, used_folder):
    """Why a page folder must not use another (None when it may)."""
    if user_folder is None or used_folder is None or user_folder == used_folder:
        return None
    if PAGE_LEVEL[used_folder] < PAGE_LEVEL[user_folder]:
        return None
    where = "its own" if PAGE_LEVEL[used_folder] == PAGE_LEVEL[user_folder] else "a higher"
    return (f"page {user_folder} (level {PAGE_LEVEL[user_folder] + 1}) uses {used_folder} of {where} level "
            f"({PAGE_LEVEL[used_folder] + 1})")


def may_use_widgets(path):
    layer = layer_of(path)
    if layer in ("tests", ISLAND) or (layer is not None and RANK[layer] >= RANK[WIDGETS_FROM]):
        return True
    return path.startswith(tuple(WIDGET_FOLDERS))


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
    names = set()
    for module in WIDGET_MODULES:
        for base in QT_INCLUDE_DIRS:
            d = os.path.join(base, module)
            if os.path.isdir(d):
                names |= {n for n in os.listdir(d) if n.startswith("Q")}
                break
    return names


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def project_file(root, path, kind, name):
    """The file of the source tree an include line names, or None for a system or generated header.
    Quotes look beside the including file first; both forms then look in the source root, which
    is on every target's include path."""
    candidates = [name] if kind == "<" else [os.path.join(os.path.dirname(path), name), name]
    for candidate in candidates:
        target = os.path.normpath(candidate).replace(os.sep, "/")
        if not target.startswith("../") and os.path.isfile(os.path.join(root, target)):
            return target
    return None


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
            target = project_file(root, path, kind, name)
            if target is None:
                if kind == "<":
                    base = name.split("/")[-1]
                    if user == "engine" and (name.startswith("Q") or name.startswith("qt")):
                        faults.append(f"{path}:{number}: the engine uses no Qt: <{name}>")
                    elif not may_use_widgets(path) and (base in widgets or name.startswith(tuple(WIDGET_MODULES))):
                        faults.append(f"{path}:{number}: the {user} layer uses no Qt widgets here: <{name}>")
                continue  # generated (ui_*.h, moc), a system header, or a system header in quotes
            used = layer_of(target)
            if used is None:
                continue
            if not may_use(user, used):
                faults.append(f"{path}:{number}: {user} layer includes {target} of the {used} layer")
            elif used == user and user not in ("tests", ISLAND) and module_of(target) != module:
                modules.setdefault(module, set()).add(module_of(target))
                why = page_fault(page_folder(path), page_folder(target))
                if why:
                    faults.append(f"{path}:{number}: {why}: includes {target}")
            if not path.endswith((".cpp", ".cc", ".c")):
                headers.setdefault(path, set()).add(target)
    for circle in cycles(headers):
        faults.append("header include circle: " + " -> ".join(circle + [circle[0]]))
    for circle in cycles(modules):
        faults.append("folders use each other: " + " <-> ".join(circle))


def check_page_levels(faults):
    for prefix, layer in sorted(LAYER_OF_PATH.items()):
        if layer == "pages" and prefix not in PAGE_LEVEL:
            faults.append(f"page folder {prefix} has no level; give it one in PAGE_LEVELS")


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

NAME_RE = re.compile(r"[A-Za-z0-9_.+/-]+(?:::[A-Za-z0-9_.+-]+)*")


class TargetGraph:
    """The targets of a configured tree, their sources (relative to the source root) and links."""

    def __init__(self):
        self.targets = {}   # name -> (type, folder of its CMakeLists.txt)
        self.sources = {}   # name -> set of paths relative to the source root
        self.links = {}     # name -> list of library names as CMake resolved them


def configure_scratch(root, scratch):
    """Configures the source tree in scratch (no build) and returns the path of its graph file.
    The graph is written at the end of the configure step: when CMake then refuses to generate
    the build files (as it does for some circles of links), the graph is still the tree's."""
    graph_file = os.path.join(scratch, GRAPH_FILE)
    if os.path.exists(graph_file):
        os.remove(graph_file)
    command = ["cmake", "-S", root, "-B", scratch, "-DOMD_BUILD_MODE=main"]
    if not os.path.exists(os.path.join(scratch, "CMakeCache.txt")) and shutil.which("ninja"):
        command += ["-G", "Ninja"]
    try:
        done = subprocess.run(command, capture_output=True, text=True)
    except OSError as e:
        raise RuntimeError(f"cannot run cmake to read the link graph: {e}")
    if not os.path.exists(graph_file):
        tail = "\n".join((done.stdout + done.stderr).splitlines()[-30:])
        raise RuntimeError(f"configuring a scratch tree to read the link graph failed:\n{tail}")
    return graph_file


def read_graph(graph_file, root):
    graph = TargetGraph()
    graph_root = root
    real_root = os.path.realpath(root)
    with open(graph_file, encoding="utf-8", errors="replace") as f:
        records = [line.rstrip("\n").split("\t") for line in f]
    for record in records:
        if record[0] == "root" and len(record) > 1:
            graph_root = record[1]
    real_graph_root = os.path.realpath(graph_root)

    def relative(path):
        for base in (graph_root, real_graph_root, root, real_root):
            rel = os.path.relpath(os.path.normpath(path), base)
            if not rel.startswith(".."):
                return rel.replace(os.sep, "/")
        return None

    for record in records:
        if len(record) < 3:
            continue
        kind, target, value = record[0], record[1], record[2]
        if kind == "target":
            folder = relative(record[3]) if len(record) > 3 else None
            graph.targets[target] = (value, folder)
            graph.sources.setdefault(target, set())
            graph.links.setdefault(target, [])
        elif kind == "source":
            # a generator expression names its files inside it
            paths = [p for p in re.split(r"[$<>:,;]+", value) if p.startswith("/")] if "$<" in value else [value]
            for p in paths:
                rel = relative(p)
                if rel is not None and not is_build_dir(root, rel):
                    graph.sources.setdefault(target, set()).add(rel)
        elif kind == "link":
            # a generator expression ($<LINK_ONLY:x>, a condition) counts as a link to each name in it
            names = NAME_RE.findall(value) if "$<" in value else [value]
            for name in names:
                if name not in graph.links.setdefault(target, []):
                    graph.links[target].append(name)
    return graph


def check_targets(graph, faults):
    def where(target):
        folder = graph.targets.get(target, (None, None))[1]
        return f"{folder}/CMakeLists.txt" if folder else "CMakeLists.txt"

    layer, folder = {}, {}
    for target in sorted(graph.targets):
        srcs = graph.sources.get(target, set())
        layers = {layer_of(s) for s in srcs if layer_of(s)}
        if len(layers) > 1 and "tests" not in layers:
            detail = ", ".join(f"{l}: {min(s for s in srcs if layer_of(s) == l)}" for l in sorted(layers, key=RANK.get))
            faults.append(f"{where(target)}: target {target} mixes layers ({detail})")
        if layers:
            layer[target] = max(layers, key=lambda l: RANK.get(l, len(LAYERS)))
        pages = {page_folder(s) for s in srcs if page_folder(s)}
        if len(pages) > 1 and "tests" not in layers:
            faults.append(f"{where(target)}: target {target} mixes page folders ({', '.join(sorted(pages))})")
        if len(pages) == 1 and layer.get(target) == "pages":
            folder[target] = pages.pop()

    def reached(target):
        """The libraries a target links, looking through targets of no layer (an interface
        library of the build's own, a target made of generated files) to what they link."""
        out, seen, todo = [], {target}, [(n, "") for n in graph.links.get(target, [])]
        while todo:
            name, via = todo.pop(0)
            if name in seen:
                continue
            seen.add(name)
            out.append((name, via))
            if name in graph.targets and name not in layer:
                todo.extend((n, f"{via} through {name}") for n in graph.links.get(name, []))
        return out

    own = {}
    for target in sorted(graph.targets):
        own[target] = {n for n in graph.links.get(target, []) if n in graph.targets and n != target}
        if target not in layer:
            continue
        user = layer[target]
        widgets_here = user in ("tests", ISLAND) or RANK[user] >= RANK[WIDGETS_FROM] or any(
            s.startswith(tuple(WIDGET_FOLDERS)) for s in graph.sources[target])
        for dep, via in reached(target):
            if user == "engine" and dep.startswith(QT_LINKS):
                faults.append(f"{where(target)}: {target} of the engine layer links {dep}{via}; the engine uses no Qt")
            elif not widgets_here and dep.startswith(WIDGET_LINKS):
                faults.append(f"{where(target)}: {target} of the {user} layer links {dep}{via}; "
                              f"it uses no Qt widgets")
            if dep not in layer:
                continue
            if not may_use(user, layer[dep]):
                faults.append(f"{where(target)}: {target} of the {user} layer links {dep} of the {layer[dep]} layer{via}")
            elif user == layer[dep] == "pages":
                why = page_fault(folder.get(target), folder.get(dep))
                if why:
                    faults.append(f"{where(target)}: {why}: {target} links {dep}{via}")
    for circle in cycles(own):
        faults.append("link circle: " + " -> ".join(circle + [circle[0]]))


def main(argv):
    args = argv[1:]
    graph_file = scratch = None
    positional = []
    while args:
        a = args.pop(0)
        if a in ("--graph", "--scratch") and args:
            if a == "--graph":
                graph_file = os.path.abspath(args.pop(0))
            else:
                scratch = os.path.abspath(args.pop(0))
        elif a.startswith("-"):
            print(__doc__, file=sys.stderr)
            return 2
        else:
            positional.append(a)
    root = os.path.abspath(positional[0] if positional else os.path.join(os.path.dirname(__file__), ".."))
    files = source_files(root)
    faults = []
    check_page_levels(faults)
    check_includes(root, files, faults)
    temporary = None
    try:
        if graph_file is None:
            if scratch is None:
                temporary = tempfile.mkdtemp(prefix="omd-layer-graph-")
                scratch = temporary
            graph_file = configure_scratch(root, scratch)
        elif not os.path.exists(graph_file):
            raise RuntimeError(f"{graph_file} is missing: configure that tree again (cmake <its folder>)")
        check_targets(read_graph(graph_file, root), faults)
    except (RuntimeError, OSError) as e:
        faults.append(f"links not checked: {e}")
    finally:
        if temporary:
            shutil.rmtree(temporary, ignore_errors=True)
    for f in faults:
        print(f)
    if faults:
        print(f"layer check: {len(faults)} fault(s); see ARCHITECTURE.md for the layers", file=sys.stderr)
        return 1
    print("layer check: every include and link points down, no circles")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
