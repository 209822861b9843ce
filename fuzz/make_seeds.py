#!/usr/bin/env python3
"""Writes the small seed inputs of the fuzz targets into fuzz/seeds/<target>/.

The inputs are what the tests use: identification and configuration replies of the reader
simulator in both protocols, boot-mode traffic, Base64 and hex texts, scanner formats, INI and
protected documents. Run it again after changing it; the files it writes are committed.
Inputs of past findings are kept beside them under names starting with "finding-".
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "seeds")


def crc16_osdp(data):
    crc = 0x1D0F
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def osdp(addr, reply, payload=b""):
    body = bytes([0x53, addr | 0x80, 0, 0, 0x05, reply]) + payload
    total = len(body) + 2
    body = body[:2] + struct.pack("<H", total) + body[4:]
    return body + struct.pack("<H", crc16_osdp(body))


def mfgrep(code, data=b"", addr=0):
    return osdp(addr, 0x90, b"\x00\x0D\x0A" + struct.pack(">H", code) + data)


def write(target, name, data):
    folder = os.path.join(SEEDS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def chunk(control, data, txcmd=None):
    """One chunk of the link target's input (see fuzz_link.cpp)."""
    out = bytes([control | (0x20 if txcmd is not None else 0)])
    if txcmd is not None:
        out += struct.pack(">H", txcmd)
    assert len(data) < 255
    return out + bytes([len(data)]) + data


STANDARD_SESSION = [
    (0x102, b"0102ORVAN ZENTA v174\r\nDONE\r\n"),
    (0x103, b"01033F0101050100030100\r\nDONE\r\n"),
    (0x104, b"01044F52564E5A454E544100000000001234\r\nDONE\r\n"),
    (0x120, b"012020260131\r\nDONE\r\n"),
    (0x440, b"04400102030405\r\nDONE\r\n"),
    (0x425, b"04250A0B\r\nDONE\r\n"),
    (0x2F1, b"12F1\r\nDONE\r\n"),
    (0x102, b"5102\r\nDONE\r\n"),
    (0x999, b"0102AB\r\n0999\n4005050004A1B2C3\r\n"),
]

OSDP_SESSION = [
    (0x102, mfgrep(0x102, b"ORVAN ZENTAOSDP v205")),
    (0x103, mfgrep(0x103, bytes.fromhex("3F0101050100030100"))),
    (0x104, mfgrep(0x104, bytes.fromhex("4F52564E5A454E544100000000001234"))),
    (0x440, mfgrep(0x440, bytes.fromhex("0102030405"))),
    (0x2F1, osdp(0, 0x40)),
    (0x2F1, osdp(0, 0x41, b"\x03")),
    (0x000, osdp(0, 0x50, bytes.fromhex("0000200012345678"))),
    (0x000, osdp(0, 0x02, b"hello")),
    (0x000, osdp(0x7F, 0x90, b"\x00\x0D")),
]


def link_seeds():
    std = b"".join(chunk(0x00, d, c) for c, d in STANDARD_SESSION)
    write("link", "standard-session", std)
    osd = b"".join(chunk(0x01, d, c) for c, d in OSDP_SESSION)
    write("link", "osdp-session", osd)
    # Boot modes: bytes to the firmware update, lines to the module updates, then back.
    boot = (chunk(0x00, b"0102ORVAN ZENTA v174\r\n", 0x102) + chunk(0x03 << 1, bytes(range(0, 64))) +
            chunk(0x04 << 1, b"AOK\r\nCMD\r\nEND\r\n") + chunk(0x05 << 1, b"0000\r\nOK\r\n") +
            chunk(0x06 << 1, bytes(range(128, 200))) + chunk(0x00, b"DONE\r\n"))
    write("link", "boot-modes", boot)
    # A protocol change in the middle of a line and of a packet.
    packet = mfgrep(0x103, bytes.fromhex("3F0101050100030100"))
    write("link", "protocol-switch", chunk(0x00, b"0102ORVAN") + chunk(0x01, packet[:7]) +
          chunk(0x00, b" ZENTA v174\n") + chunk(0x01, packet))
    # A long reply line and a long OSDP packet (the time-out stretch).
    write("link", "long-line", chunk(0x00, b"0440" + b"AB" * 120) + chunk(0x00, b"CD" * 100 + b"\n", 0x440))
    write("link", "long-packet", bytes([0x01, 255]) + mfgrep(0x440, bytes(range(256)) * 2))


def framing_seeds():
    for i, (c, d) in enumerate(STANDARD_SESSION):
        write("framing", "standard-%d" % i, b"\x00" + d)
    for i, (c, d) in enumerate(OSDP_SESSION):
        write("framing", "osdp-%d" % i, b"\x01" + d)
    write("framing", "command-hex", b"\x00" + b"04400102030405")
    write("framing", "command-text", b"\x00" + b"0401Hello")


def text_seeds():
    write("base64", "plain", b"hello world")
    write("base64", "lines", b"# header\r\nTWFu\r\nTWE=\r\nTQ==\r\n")
    write("base64", "padding", b"=abc=\n==ab\nabc")
    write("hex", "pairs", b"\x10" + b"0x0102 03 0A0b0c ff")
    write("hex", "odd", b"\x3f" + b"ABC")
    write("hex", "bad", b"\x05" + b"G1ZZ0x")
    formats = [
        (b"%d.%d", b"1.68"), (b"%x", b"0x1F"), (b"%4c%s", b"ABCDrest of it"),
        (b"%[0-9a-f]s %u %f", b"12ab 42 3.5e2"), (b"%*d %p %m", b"7 $FF -1.25"),
        (b"%[^]x-]c%h %i %e %g", b"]]]-x 32767 -12 1e308 -0.5"), (b"%%%s", b"%%x"),
        (b"%2[abc]%[\\]]", b"abba]]"), (b"%s %s %s %s %s %s %s %s %s %s %s %s %s %s %s %s %s",
                                          b"a b c d e f g h i j k l m n o p q r s t"),
    ]
    for i, (fmt, inp) in enumerate(formats):
        write("scanformat", "format-%d" % i, fmt + b"\0" + inp)
    ini = (b"[FrameLowFreq]\r\nEnabled=1\r\nValue= $1F \r\nHex=0x7FFFFFFF\r\n; comment\r\n\r\n"
           b"[Other]\r\nkey=a=b\r\n  spaced key  = value \r\nnoequals\r\n[frameLOWFREQ]\r\nenabled=0\r\n")
    write("inifile", "document", ini)
    write("inifile", "odd", b"[]\n=x\n[ a ]\rk=v\r\n[b\nk=\n")


def doc_seeds():
    ini = (b"[FrameLowFreq]\r\nEnableFlagsLF=31\r\nEnableFlagsHF=$FF\r\nConfigICLASS=1\r\nReadMode=2\r\n"
           b"NrOfBlocks=300\r\nFirstBlock=-1\r\nEMV_Flags=0xA3\r\nEMV_AIDLen=20\r\n"
           b"EMV_AID=A0000000031010FFEEDDCCBBAA99887766\r\nEMV_FileNo=9\r\nEMV_RecNo=1\r\n"
           b"EMV_MaxRecNo=8\r\nEMV_SearchTag=0x15A\r\n\r\n"
           b"[FrameApplSettings]\r\nPassword=1234\r\n\r\n[Unknown]\r\nkeep=this\r\n")
    write("document", "plain", b"\x00" + ini)
    write("document", "to-encrypt", b"\x01" + ini)
    write("document", "header-only", b"\x00# ORVAN ENCRYPTED FILE - 2026 -\r\n")
    write("decrypt", "lines", b"\x01" + ini)
    write("decrypt", "damaged", b"\x02" + ini)
    write("decrypt", "header", b"\x00# ORVAN ENCRYPTED FILE - 2026 -\r\nAAAAAAAAAAAAAAAAAAAAAA==\r\n")


if __name__ == "__main__":
    link_seeds()
    framing_seeds()
    text_seeds()
    doc_seeds()
