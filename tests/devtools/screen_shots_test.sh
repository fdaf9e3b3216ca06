#!/usr/bin/env bash
# The picture tool on a generated base: every picture it writes is well-formed SVG of 80 x 25
# cells whose text rows read as the screen does, and a second run writes the same bytes.
set -euo pipefail
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/base" "$work/empty"
"$build/make_base" "$work/base" 40 3 >/dev/null
cd "$work/empty"
"$build/screen_shots" "$work/base" "$work/one" >"$work/log"
"$build/screen_shots" "$work/base" "$work/two" >/dev/null
grep -q "wrote $work/one/main.svg" "$work/log" || { cat "$work/log"; exit 1; }
diff -r "$work/one" "$work/two"
python3 - "$work/one" <<'PY'
import pathlib, sys, xml.etree.ElementTree as ET
ns = "{http://www.w3.org/2000/svg}"
for svg in sorted(pathlib.Path(sys.argv[1]).glob("*.svg")):
    root = ET.parse(svg).getroot()
    assert (root.get("width"), root.get("height")) == ("720", "450"), svg
    rows = {}
    for text in root.iter(ns + "text"):
        y = int(text.get("y"))
        rows.setdefault(y, []).append((int(text.get("x")), text.text or ""))
    assert len(rows) == 25, (svg, len(rows))
    lines = ["".join(t for _, t in sorted(parts)) for _, parts in sorted(rows.items())]
    assert all(len(line) == 80 for line in lines), svg
    assert "PAPYRON" in lines[24], (svg, lines[24])
    if svg.name == "main.svg":
        assert lines[0].startswith("    Help   View"), lines[0]
        assert lines[1][0] == "\u2554", lines[1]  # the MESSAGES frame's double corner
PY
