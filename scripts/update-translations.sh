#!/usr/bin/env bash
# Brings both catalogues of the program (resources/translations/zh-rCH.ts and EN.ts) in step
# with the texts of the sources and forms (tr(), QT_TRANSLATE_NOOP, .ui), then:
#   - EN.ts: every new English text gets itself as translation (the English catalogue exists so
#     that an English user sees English even where a source text is not plain English); a key of
#     the form "lang_keyword_..." is no text, so it stays unfinished and is listed like a new
#     Chinese text: give it its English (scripts/fill-translations.py takes a table);
#   - zh-rCH.ts: new texts are marked unfinished and listed; translate them (Qt Linguist, or the
#     <translation> element in a text editor) and run the script again.
# Texts no longer in the sources are dropped. test_translations fails while any shown text lacks
# a translation in either catalogue.
#
#   scripts/update-translations.sh           update both catalogues, list what is left to translate
#   scripts/update-translations.sh --check   change nothing; exit 1 when something is missing
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
lupdate="$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)"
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

python3 - "$work" "${1:-}" <<'PY'
import sys
import xml.etree.ElementTree as ET

work, mode = sys.argv[1], sys.argv[2]

def load(name):
    return ET.parse(f"{work}/{name}")

def is_key(source):
    # "lang_keyword_..." sources are keys: shown as they are, they mean nothing to the user
    return (source or "").startswith("lang_keyword_")

def missing(tree):
    out = []
    for ctx in tree.getroot().iter("context"):
        cname = ctx.findtext("name")
        for msg in ctx.iter("message"):
            tr = msg.find("translation")
            source = msg.findtext("source")
            if tr is None or tr.get("type") in ("unfinished", "vanished", "obsolete") or not (tr.text or "").strip() \
                    and not msg.get("numerus") or is_key(source) and (tr.text or "").strip() == source:
                out.append((cname, source))
    return out

en = load("EN.ts")
if mode != "--check":
    for msg in en.getroot().iter("message"):
        tr = msg.find("translation")
        if tr is not None and (tr.get("type") == "unfinished" or not (tr.text or "").strip()) \
                and not is_key(msg.findtext("source")):
            tr.text = msg.findtext("source")
            tr.attrib.pop("type", None)
    en.write(f"{work}/EN.ts", encoding="utf-8", xml_declaration=True)

gaps = {name: missing(load(name)) for name in ("zh-rCH.ts", "EN.ts")}
for name, items in gaps.items():
    for ctx, src in items:
        print(f"{name}: [{ctx}] {src!r} has no translation")
if mode == "--check" and any(gaps.values()):
    sys.exit(1)
PY
