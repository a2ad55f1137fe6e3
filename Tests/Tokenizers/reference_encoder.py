#!/usr/bin/env python3
"""Independent encoder for cross-checking the C++ tokenizers (needs Debian's python3-regex).

Usage: reference_encoder.py whisper|qwen3 TEXT...   prints one JSON id list per text.

Deliberately naive: the split uses the `regex` module instead of ICU, and BPE repeatedly
scans all adjacent pairs instead of using a priority queue, so the two implementations
share nothing but the vocabulary files. Used to produce the "independent encoder" ids in
the tests; not run by CI.
"""
import base64
import json
import pathlib
import sys
import unicodedata

import regex

TESTDATA = pathlib.Path(__file__).resolve().parents[3] / "shared" / "testdata"


def merge(piece, rank_of_pair):
    parts = [bytes([b]) for b in piece]
    while len(parts) > 1:
        ranked = [(rank_of_pair(parts[i], parts[i + 1]), i) for i in range(len(parts) - 1)]
        ranked = [(rank, i) for rank, i in ranked if rank is not None]
        if not ranked:
            break
        _, i = min(ranked)
        parts[i:i + 2] = [parts[i] + parts[i + 1]]
    return parts


def whisper_encoder():
    ranks = {}
    for line in open(TESTDATA / "whisper" / "multilingual.tiktoken"):
        token, rank = line.split()
        if base64.b64decode(token):
            ranks[base64.b64decode(token)] = int(rank)
    split = regex.compile(r"""'s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+""")

    def encode(text):
        ids = []
        for piece in split.findall(text):
            piece = piece.encode()
            if piece in ranks:
                ids.append(ranks[piece])
            else:
                ids += [ranks[part] for part in merge(piece, lambda a, b: ranks.get(a + b))]
        return ids
    return encode


def byte_level_decoder():
    printable = list(range(33, 127)) + list(range(161, 173)) + list(range(174, 256))
    characters = dict(zip(printable, printable))
    extra = 0
    for byte in range(256):
        if byte not in characters:
            characters[byte] = 256 + extra
            extra += 1
    byte_of = {chr(c): b for b, c in characters.items()}
    return lambda text: bytes(byte_of[c] for c in text)


def qwen3_encoder():
    config = json.load(open(TESTDATA / "qwen3" / "tokenizer.json"))
    to_bytes = byte_level_decoder()
    vocabulary = {to_bytes(k): v for k, v in config["model"]["vocab"].items()}
    merges = {}
    for rank, entry in enumerate(config["model"]["merges"]):
        left, right = entry if isinstance(entry, list) else entry.split(" ", 1)
        merges.setdefault((to_bytes(left), to_bytes(right)), rank)
    added = {t["content"]: t["id"] for t in config["added_tokens"]}
    markers = regex.compile("|".join(regex.escape(k) for k in sorted(added, key=len, reverse=True)))
    split = regex.compile(config["pre_tokenizer"]["pretokenizers"][0]["pattern"]["Regex"])

    def plain(text):
        ids = []
        for piece in split.findall(unicodedata.normalize("NFC", text)):
            ids += [vocabulary[part] for part in merge(piece.encode(), lambda a, b: merges.get((a, b)))]
        return ids

    def encode(text):
        ids, position = [], 0
        for marker in markers.finditer(text):
            ids += plain(text[position:marker.start()]) + [added[marker.group()]]
            position = marker.end()
        return ids + plain(text[position:])
    return encode


if __name__ == "__main__":
    encoder = {"whisper": whisper_encoder, "qwen3": qwen3_encoder}[sys.argv[1]]()
    for text in sys.argv[2:]:
        print(json.dumps(encoder(text)))
