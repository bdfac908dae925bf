#!/usr/bin/env bash
# Brings both catalogues of the program (resources/translations/zh-rCH.ts and EN.ts) in step
# with the texts of the sources and forms (tr(), QT_TRANSLATE_NOOP, .ui), then:
#   - EN.ts: every new English text gets itself as translation (the English catalogue exists so
#     that an English user sees English even where a source text is not plain English); a Chinese
#     source text, and a key of the form "lang_keyword_...", which is no text, stay unfinished and
#     are listed: give them their English (scripts/fill-translations.py takes a table);
#   - zh-rCH.ts: a new Chinese source text gets itself; other new texts are marked unfinished and
#     listed; translate them (Qt Linguist, or the <translation> element in a text editor) and run
#     the script again.
# Texts no longer in the sources are dropped. test_translations fails while any shown text lacks
# a translation in either catalogue.
#
#   scripts/update-translations.sh           update both catalogues, list what is left to translate
#   scripts/update-translations.sh --check   change nothing; exit 1 when something is missing
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
lupdate="$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)"
lconvert="$(command -v lconvert || echo /usr/lib/qt5/bin/lconvert)"
dir=resources/translations

# every folder of the program's own code; simulators, tests and the engine show no texts
sources=()
for d in */; do
  d="${d%/}"
  case "$d" in
    build*|tests|bench|tools|scripts|cmake|platform|pbase|logdll) continue ;;
  esac
  sources+=("$d")
done

work="$dir"
if [[ "${1:-}" == "--check" ]]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  cp "$dir/zh-rCH.ts" "$dir/EN.ts" "$work/"
fi

"$lupdate" -silent -locations none -no-obsolete "${sources[@]}" -ts "$work/zh-rCH.ts" "$work/EN.ts" \
  2> >(grep -v "Qualifying with unknown namespace" >&2 || true)

python3 - "$work" "${1:-}" "$lconvert" <<'PY'
import subprocess
import sys
import xml.etree.ElementTree as ET

work, mode, lconvert = sys.argv[1], sys.argv[2], sys.argv[3]

def load(name):
    return ET.parse(f"{work}/{name}")

def is_key(source):
    # "lang_keyword_..." sources are keys: shown as they are, they mean nothing to the user
    return (source or "").startswith("lang_keyword_")

def is_chinese(text):
    return any("\u3400" <= c <= "\u9fff" or "\uff00" <= c <= "\uffef" or "\u3000" <= c <= "\u303f"
               for c in text or "")

def missing(tree, english):
    out = []
    for ctx in tree.getroot().iter("context"):
        cname = ctx.findtext("name")
        for msg in ctx.iter("message"):
            tr = msg.find("translation")
            source = msg.findtext("source")
            if tr is None or tr.get("type") in ("unfinished", "vanished", "obsolete") or not (tr.text or "").strip() \
                    and not msg.get("numerus") or is_key(source) and (tr.text or "").strip() == source \
                    or english and is_chinese(tr.text):
                out.append((cname, source))
    return out

def fill_with_source(name, wanted):
    tree = load(name)
    for msg in tree.getroot().iter("message"):
        tr = msg.find("translation")
        source = msg.findtext("source")
        if tr is not None and (tr.get("type") == "unfinished" or not (tr.text or "").strip()) and wanted(source):
            tr.text = source
            tr.attrib.pop("type", None)
    path = f"{work}/{name}"
    tree.write(path, encoding="utf-8", xml_declaration=True)
    # back to the layout lupdate and Qt Linguist write, so that a change shows as a small diff
    subprocess.run([lconvert, "-i", path, "-o", path], check=True)

if mode != "--check":
    fill_with_source("EN.ts", lambda source: not is_key(source) and not is_chinese(source))
    fill_with_source("zh-rCH.ts", is_chinese)

gaps = {name: missing(load(name), name == "EN.ts") for name in ("zh-rCH.ts", "EN.ts")}
for name, items in gaps.items():
    for ctx, src in items:
        print(f"{name}: [{ctx}] {src!r} has no translation")
if mode == "--check" and any(gaps.values()):
    sys.exit(1)
PY
