#!/usr/bin/env python3
"""Reads an export file by its documented layout and prints a JSON summary.

Usage: read_export.py <tpm2-serial|tpm2-net|wled|artnet|scn> <path>

Every format is parsed from its byte layout alone (no program code), the
checksums recomputed, and any inconsistency reported as {"error": ...}.
"""
import json
import struct
import sys
import zlib


def tpm2_serial(data):
    frames, pos = [], 0
    while pos < len(data):
        if data[pos:pos + 2] != b"\xC9\xDA":
            raise ValueError(f"bad start at {pos}")
        n = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        if data[pos + 4 + n] != 0x36:
            raise ValueError(f"missing end byte at {pos + 4 + n}")
        frames.append(data[pos + 4:pos + 4 + n])
        pos += 5 + n
    return {"frames": len(frames), "frame_bytes": sorted({len(f) for f in frames}),
            "first_frame": frames[0][:12].hex() if frames else "",
            "frame0": frames[0].hex() if frames else ""}


def tpm2_net(data):
    frames, current, pos = [], b"", 0
    while pos < len(data):
        if data[pos:pos + 2] != b"\x9C\xDA":
            raise ValueError(f"bad start at {pos}")
        m = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        number, count = data[pos + 4], data[pos + 5]
        current += data[pos + 6:pos + 6 + m]
        pos += 6 + m
        if number == count:
            frames.append(current)
            current = b""
    if current:
        raise ValueError("incomplete frame at the end")
    return {"frames": len(frames), "frame_bytes": sorted({len(f) for f in frames}),
            "first_frame": frames[0][:12].hex() if frames else ""}


def wled(data):
    if data[:4] != b"WLED":
        raise ValueError("bad magic")
    fps, flags = data[4], data[5]
    leds, frames, crc, reserved = struct.unpack("<HIII", data[6:20])
    body = data[20:]
    frame_bytes = (3 + flags) * leds
    if len(body) != frames * frame_bytes:
        raise ValueError(f"body {len(body)} != {frames} x {frame_bytes}")
    return {"fps": fps, "flags": flags, "leds": leds, "frames": frames,
            "crc_ok": (zlib.crc32(body) & 0xFFFFFFFF) == crc, "reserved": reserved,
            "first_frame": body[:12].hex()}


def artnet(data):
    if data[:4] != b"GSAN":
        raise ValueError("bad magic")
    version, fps = data[4], data[5]
    frames, universes = struct.unpack("<IH", data[6:12])
    pos, records, seen, sequences, first_data = 12, 0, [], {}, {}
    while pos < len(data):
        length = struct.unpack("<H", data[pos:pos + 2])[0]
        packet = data[pos + 2:pos + 2 + length]
        if packet[:8] != b"Art-Net\x00" or packet[8:10] != b"\x00\x50" or length != 530:
            raise ValueError(f"bad ArtDmx record at {pos}")
        universe = packet[14] | (packet[15] << 8)
        sequence = packet[12]
        expected = sequences.get(universe, 0) % 255 + 1
        if sequence != expected:
            raise ValueError(f"universe {universe}: sequence {sequence}, expected {expected}")
        sequences[universe] = sequence
        if records < universes:
            seen.append(universe)
            first_data[str(universe)] = packet[18:].hex()
        records += 1
        pos += 2 + length
    if records != frames * universes:
        raise ValueError(f"{records} records for {frames} frames x {universes} universes")
    return {"version": version, "fps": fps, "frames": frames, "universes": seen, "records": records,
            "first_data": first_data}


def scn(data):
    header, trailer = data[:512], data[-512:]
    if header[4:8] != b"Scen":
        raise ValueError("bad magic")
    duration, records = struct.unpack("<II", header[8:16])
    blocks = header[1]
    descriptors = []
    for i in range(min(header[16], 32)):
        offset, channel, pixels = struct.unpack("<HHH", header[18 + 6 * i:24 + 6 * i])
        if (offset, channel, pixels) != (0, 0, 0):
            descriptors.append([offset, channel, pixels])
    pos, kinds, stamps = 512, [], []
    while pos < len(data) - 512:
        head = data[pos:pos + 512]
        if head[:4] != b"Fram":
            raise ValueError(f"bad record at {pos}")
        stamp, _, size = struct.unpack("<III", head[4:16])
        kinds.append(head[16:20].decode())
        stamps.append(stamp)
        pos += 512 + size
    if pos != len(data) - 512 or len(kinds) != records:
        raise ValueError("records do not add up")
    if trailer[:12] != header[4:16] or trailer[16:] != header[16:]:
        raise ValueError("trailer does not repeat the header")
    return {"blocks": blocks, "white": header[2], "duration": duration, "records": records,
            "outputs": header[16], "aux_ports": header[17], "mapping_rule": header[210],
            "descriptors": descriptors, "kinds": sorted(set(kinds)), "first_stamps": stamps[:3],
            "pixel_bytes": struct.unpack("<I", trailer[12:16])[0]}


READERS = {"tpm2-serial": tpm2_serial, "tpm2-net": tpm2_net, "wled": wled, "artnet": artnet, "scn": scn}

if __name__ == "__main__":
    with open(sys.argv[2], "rb") as f:
        content = f.read()
    try:
        summary = READERS[sys.argv[1]](content)
        summary["size"] = len(content)
    except (ValueError, IndexError, struct.error) as e:
        summary = {"error": str(e)}
    print(json.dumps(summary, sort_keys=True))
