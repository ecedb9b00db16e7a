#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: a handful of valid library files, from the layout.

Run from anywhere; the files go to corpus/ beside this script. The import fuzzer's seeds in
json_corpus/ are these files' JSON forms, written by `symlib export --to json`, and two
texts of faults written by hand.
"""
import os
import struct


def text(s, width):
    b = s.encode("cp866")
    assert len(b) < width
    return b + bytes(width - len(b))


def record(name, height, info=("", "", "", ""), k_num=None, pins=(), ext=""):
    if k_num is None:
        k_num = len(pins)
    out = text(name, 20) + struct.pack("<h", height)
    out += b"".join(text(line, 4) for line in info)
    out += struct.pack("<h", k_num)
    for is_input, hight in pins:
        out += struct.pack("<hh", is_input, hight)
    return out + text(ext, 4)


def library(*records):
    return struct.pack("<h", len(records) - 1) + b"".join(records)


FILES = {
    "one_element.sym": library(record("74LS00", 4, ("&", "", "", ""))),
    "three_pins.sym": library(record("DD1", 6, ("1", "2", "", ""), pins=((1, 1), (1, 3), (0, 2)))),
    "negative_knum.sym": library(record("NEG", 3, k_num=-7), record("ZERO", 2)),
    "cyrillic.sym": library(
        record("Триггер ЖК-типа", 8, ("ТТ", "Ж", "ёЁ", "Я"), pins=((1, 1), (0, 7)), ext="Упр")),
    "values_10_13_26.sym": library(
        *[record("V", v, k_num=v, pins=[(i % 2, v) for i in range(v)]) for v in (10, 13, 26)],
        *[record("PAD", 0)] * 8),  # 11 elements: the count is 10 too
    "several_with_trailing_bytes.sym": library(
        record("FIRST", 1), record("SECOND", 5, pins=((0, 5),)), record("LAST", 9, ext="x"))
    + b"\xde\xad\xbe\xef",
    # Larger than the fuzzer's inputs by default: pins at and beyond the body, shared
    # positions, a side other than 0 and 1.
    "many_pins.sym": library(
        record("BUS", 40, ("&", "", "", ""), pins=[(i % 3, i % 45 - 2) for i in range(1500)]),
        record("DD2", 4, pins=((1, 1), (0, 2)))),
}

if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(here, exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)
