#!/usr/bin/python3
"""Counts the entities of a DXF file with ezdxf's own tag reader, for the import tests.

Prints one line per drawing: the main drawing (the ENTITIES section) as "0", then every block
of the BLOCKS section in file order, upper-cased as the drawing keeps names, each followed by
the count of every entity kind of the drawing model:
    <drawing>\t<Point> <Line> <Arc> <Ellipse> <Spline> <PolyLine> <Text> <Face> <Insert>
"""
import sys

from ezdxf.lldxf.loader import load_dxf_structure
from ezdxf.lldxf.tagger import ascii_tags_loader

KINDS = ["Point", "Line", "Arc", "Ellipse", "Spline", "PolyLine", "Text", "Face", "Insert"]
KIND_OF = {
    "POINT": "Point", "LINE": "Line", "ARC": "Arc", "CIRCLE": "Arc", "ELLIPSE": "Ellipse",
    "SPLINE": "Spline", "POLYLINE": "PolyLine", "LWPOLYLINE": "PolyLine", "TEXT": "Text",
    "MTEXT": "Text", "INSERT": "Insert", "DIMENSION": "Insert",
}


def upper_ascii(name):
    return "".join(c.upper() if "a" <= c <= "z" else c for c in name)


def main(path):
    with open(path, "rt", encoding="cp1252", errors="replace") as stream:
        sections = load_dxf_structure(ascii_tags_loader(stream))
    drawings = [["0", dict.fromkeys(KINDS, 0)]]
    for entity in sections.get("ENTITIES", [])[1:]:
        kind = KIND_OF.get(entity[0].value)
        if kind:
            drawings[0][1][kind] += 1
    current = None
    for entity in sections.get("BLOCKS", [])[1:]:
        name = entity[0].value
        if name == "BLOCK":
            names = [tag.value for tag in entity if tag.code == 2]
            current = [upper_ascii(names[0].strip()) if names else "", dict.fromkeys(KINDS, 0)]
            drawings.append(current)
        elif name == "ENDBLK":
            current = None
        elif current is not None and name in KIND_OF:
            current[1][KIND_OF[name]] += 1
    for name, counts in drawings:
        print(name + "\t" + " ".join(str(counts[k]) for k in KINDS))


if __name__ == "__main__":
    main(sys.argv[1])
