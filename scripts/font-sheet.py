# Stacks LCD frame pictures (the tests' 4x grey PNGs) into one contact sheet, written as
# NAME-1x.png and NAME-4x.png; a grey band parts the frames. Usage: font-sheet.py NAME FRAME.png...
import struct
import sys
import zlib

SCALE = 4
GAP = 3
GAP_GREY = 96


def read_grey_png(path):
    """Rows of pixel values of an 8-bit grey PNG with unfiltered rows, as the tests write them."""
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 0):
                sys.exit(f"{path}: not an 8-bit grey picture")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    rows = []
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        if line[0] != 0:
            sys.exit(f"{path}: filtered rows are not read here")
        rows.append(line[1:])
    return rows


def write_grey_png(path, rows):
    width, height = len(rows[0]), len(rows)
    raw = b"".join(b"\0" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    name, frames = sys.argv[1], sys.argv[2:]
    sheet = []
    for i, path in enumerate(frames):
        big = read_grey_png(path)
        small = [row[::SCALE] for row in big[::SCALE]]
        if i:
            sheet += [bytes([GAP_GREY]) * len(small[0])] * GAP
        sheet += small
    write_grey_png(name + "-1x.png", sheet)
    write_grey_png(name + "-4x.png",
                   [bytes(v for v in row for _ in range(SCALE)) for row in sheet
                    for _ in range(SCALE)])


main()
