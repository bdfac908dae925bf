#!/usr/bin/env python3
"""Fills unfinished messages of a catalogue from a table of translations.

    scripts/fill-translations.py resources/translations/zh-rCH.ts TABLE.tsv

TABLE.tsv holds one message a line: the source text, a tab, the translation; "\\n" and "\\t"
stand for a line break and a tab. Messages of every context with that source text get the
translation, unless they already have a finished one (a "lang_keyword_..." key standing as its
own translation is no finished one). Run scripts/update-translations.sh first
so that the catalogue holds every text of the sources.
"""
import sys
import xml.etree.ElementTree as ET


def unescape(text):
    return text.replace("\\n", "\n").replace("\\t", "\t")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    catalogue, table = sys.argv[1], sys.argv[2]
    translations = {}
    with open(table, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#") or "\t" not in line:
                continue
            source, translation = line.split("\t", 1)
            translations[unescape(source)] = unescape(translation)
    tree = ET.parse(catalogue)
    filled = 0
    for message in tree.getroot().iter("message"):
        tr = message.find("translation")
        source = message.findtext("source")
        if tr is None or source not in translations:
            continue
        text = (tr.text or "").strip()
        if tr.get("type") == "unfinished" or not text or source.startswith("lang_keyword_") and text == source:
            tr.text = translations[source]
            tr.attrib.pop("type", None)
            filled += 1
    tree.write(catalogue, encoding="utf-8", xml_declaration=True)
    print(f"{catalogue}: {filled} messages filled")


if __name__ == "__main__":
    main()
