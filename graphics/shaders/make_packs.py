#!/usr/bin/env python3
"""Build-time helper of the shader archive.

  make_packs.py rgba TEMPLATE OUTDIR        write the 256 RGBA-mix sources
  make_packs.py packs BINDIR ARCHIVEDIR     lay the assembled code out as the two packs and the
                                            named filter shaders, ready for lmarc
  make_packs.py embed IMAGE OUTPUT.cpp      the compressed archive as a byte block of the library
"""
import os
import struct
import sys

# The default pack: 16,384 vertex-shader and 6,912 pixel-shader records of six 16-bit sizes,
# the codes back to back after them.
DEFAULT_VS_SLOTS = 16384 * 6
DEFAULT_PS_SLOTS = 6912 * 6
DEFAULT_CODE_START = (16384 + 6912) * 12
assert DEFAULT_CODE_START == 0x44400
# Slots of the base 2D shaders (the others serve the 3D models).
BASE_VS_SLOT = 0
BASE_PS_SLOT = 0
# The RGBA-mix pack: 64 records of four sizes (256 slots), codes from byte 512.
RGBA_SLOTS = 256
FILTERS = ["Invert", "Mono", "DownScaleX2", "Gauss_08Pixel_PS"]
CHANNELS = "xyzw"


def rgba_swizzle(slot):
    """Slot = red source + 4 * green source + 16 * blue source + 64 * alpha source."""
    return "".join(CHANNELS[(slot >> (2 * i)) & 3] for i in range(4))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def pack(slot_codes, slots, code_start):
    sizes = [0] * slots
    codes = b""
    for slot in sorted(slot_codes):
        code = slot_codes[slot]
        if not 0 < len(code) <= 0xFFFF:
            sys.exit("make_packs: shader code of slot %d does not fit a 16-bit size" % slot)
        sizes[slot] = len(code)
    # Codes follow in slot order: the loader walks the records with a running offset.
    for slot in range(slots):
        if sizes[slot]:
            codes += slot_codes[slot]
    header = struct.pack("<%dH" % slots, *sizes)
    assert len(header) == code_start
    return header + codes


def cmd_rgba(template, outdir):
    text = open(template).read()
    os.makedirs(outdir, exist_ok=True)
    for slot in range(RGBA_SLOTS):
        path = os.path.join(outdir, "RgbaMix_%03d.psa" % slot)
        body = text.replace("@SWIZZLE@", rgba_swizzle(slot))
        if not os.path.exists(path) or open(path).read() != body:
            with open(path, "w") as f:
                f.write(body)


def cmd_packs(bindir, archivedir):
    os.makedirs(archivedir, exist_ok=True)
    default = pack({BASE_VS_SLOT: read(os.path.join(bindir, "Base2D.vso")),
                    DEFAULT_VS_SLOTS + BASE_PS_SLOT: read(os.path.join(bindir, "Base2D.pso"))},
                   DEFAULT_VS_SLOTS + DEFAULT_PS_SLOTS, DEFAULT_CODE_START)
    write(os.path.join(archivedir, "MV1DefaultShaderPack.bin"), default)
    rgba = pack({s: read(os.path.join(bindir, "RgbaMix_%03d.pso" % s)) for s in range(RGBA_SLOTS)},
                RGBA_SLOTS, 512)
    write(os.path.join(archivedir, "LmRgbaMixShaderPack.bin"), rgba)
    for name in FILTERS:
        write(os.path.join(archivedir, name + ".pso"), read(os.path.join(bindir, name + ".pso")))


def cmd_embed(image, output):
    data = read(image)
    lines = ["// Made at build time by graphics/shaders/make_packs.py from the shader archive.",
             "#include <cstdint>", "", "namespace LmLib {", "",
             "extern const unsigned char EmbeddedShaderImage[];",
             "extern const uint32_t EmbeddedShaderImageSize;",
             "alignas(4) const unsigned char EmbeddedShaderImage[] = {"]
    for i in range(0, len(data), 16):
        lines.append("    " + ",".join(str(b) for b in data[i:i + 16]) + ",")
    lines += ["};", "const uint32_t EmbeddedShaderImageSize = %d;" % len(data), "",
              "}  // namespace LmLib", ""]
    body = "\n".join(lines)
    if not os.path.exists(output) or open(output).read() != body:
        with open(output, "w") as f:
            f.write(body)


def main(argv):
    if len(argv) == 4 and argv[1] == "rgba":
        cmd_rgba(argv[2], argv[3])
    elif len(argv) == 4 and argv[1] == "packs":
        cmd_packs(argv[2], argv[3])
    elif len(argv) == 4 and argv[1] == "embed":
        cmd_embed(argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
