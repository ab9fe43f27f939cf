#!/usr/bin/env python3
"""Writes the Windows icon file of the program from its PNG picture.

    make_icon.py icon.png icon.ico

The icon holds exactly one image: the PNG's pixels at their own size (32 x 32)
as an uncompressed 24-bit bitmap (BI_RGB) with an all-opaque AND mask, the form
every version of Windows shows as it is. The PNG must be 8-bit truecolour (RGB)
and not interlaced, as make_pictures.sh writes it. Only the standard library is
used, so the output depends on the PNG's pixels alone.
"""
import struct
import sys
import zlib


def read_png_rgb(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, header, idat = 8, None, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        sys.exit(f"{path}: no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type != 2 or interlace != 0:
        sys.exit(f"{path}: need 8-bit RGB without interlacing "
                 f"(depth {depth}, colour type {colour_type}, interlace {interlace})")

    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous, offset = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[offset], bytearray(raw[offset + 1:offset + 1 + stride])
        offset += 1 + stride
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            up_left = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                predictor = left
            elif kind == 2:
                predictor = up
            elif kind == 3:
                predictor = (left + up) // 2
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
            elif kind == 0:
                predictor = 0
            else:
                sys.exit(f"{path}: unknown PNG filter {kind}")
            line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def ico_bytes(width, height, rows):
    # Bitmap rows run bottom-up, pixels as blue, green, red, each row padded to
    # four bytes; the AND mask has one bit per pixel, rows padded the same way.
    xor_stride = (width * 3 + 3) // 4 * 4
    and_stride = (width + 31) // 32 * 4
    pixels = b"".join(
        b"".join(bytes((row[x + 2], row[x + 1], row[x])) for x in range(0, width * 3, 3)).ljust(xor_stride, b"\0")
        for row in reversed(rows))
    mask = bytes(and_stride * height)
    # The header's height counts the colour bitmap and the mask together.
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 24, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icon.py icon.png icon.ico")
    width, height, rows = read_png_rgb(sys.argv[1])
    if (width, height) != (32, 32):
        sys.exit(f"{sys.argv[1]}: the icon must be 32 x 32, not {width} x {height}")
    with open(sys.argv[2], "wb") as out:
        out.write(ico_bytes(width, height, rows))


if __name__ == "__main__":
    main()
