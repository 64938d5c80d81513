#!/usr/bin/env python3
"""Build-time helper of the shader archive.

  make_packs.py rgba TEMPLATE OUTDIR        write the 256 RGBA-mix sources
  make_packs.py generate OUTDIR             write the sources of the many-tap filters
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
# The named filter and blend pixel shaders, and the vertex shader of the shader-model 3 passes.
FILTERS = ["Mono", "Invert", "Level", "TwoColor", "GradientMap", "GradientMapRev",
           "Hsb_RGB_TO_HSB", "Hsb_HSB_TO_RGB", "Hsb_HSB_HLOCK", "BrightClipGreater",
           "BrightClipLess", "BrightClipFillGreater", "BrightClipFillLess", "DownScaleX2",
           "DownScaleX4", "DownScaleX8", "Gauss_08Pixel_PS", "Gauss_16Pixel_PS",
           "Gauss_32Pixel_PS", "PremultipliedAlpha", "Mix_Base"]
BLENDS = ["Normal", "Normal_AlphaCh", "Add", "Add_AlphaCh", "Multiple", "Multiple_AOnly",
          "Difference", "Darken", "Lighten", "Screen", "Overlay", "Dodge", "Burn", "SoftLight",
          "HardLight", "Exclusion"]
VERTEX_SHADERS = ["FilterPass_VS30"]
CHANNELS = "xyzw"
# The 2D pixel shaders of one texture-stage setup each, named Base2D_<colour>_<alpha> after
# where colour and alpha come from: Tex (the texture), TexDif (texture x diffuse), Dif (the
# diffuse colour). Every setup the 2D drawing uses with one texture or none has its own, so the
# common draw runs no selection arithmetic per pixel; the order is the one the library indexes.
BASE_2D_VARIANTS = [("Tex", "Tex"), ("Tex", "TexDif"), ("Tex", "Dif"),
                    ("TexDif", "Tex"), ("TexDif", "TexDif"), ("TexDif", "Dif"),
                    ("Dif", "Dif")]


def base_variant_name(color, alpha):
    return "Base2D_%s_%s" % (color, alpha)


def base_variant_source(color, alpha):
    """The pixels of Base2D.psa for one fixed channel selection: the selected terms are left out
    instead of multiplied by 1, so the results are the same floats."""
    out = ["; 2D drawing with colour = %s and alpha = %s (Tex texture, TexDif texture x diffuse,"
           % (color, alpha), "; Dif diffuse): the base pixel shader with its channel selection "
           "fixed. Made by make_packs.py.", "ps_2_0"]
    if color == "Dif":
        return "\n".join(out + ["dcl v0", "mov oC0, v0"]) + "\n"
    if "TexDif" in (color, alpha) or alpha == "Dif":
        out.append("dcl v0")
    out += ["dcl t0.xy", "dcl_2d s0", "texld r0, t0, s0"]
    if color == "TexDif" and alpha == "TexDif":
        out.append("mul r0, r0, v0")
    else:
        if color == "TexDif":
            out.append("mul r0.xyz, r0, v0")
        if alpha == "TexDif":
            out.append("mul r0.w, r0.w, v0.w")
        elif alpha == "Dif":
            out.append("mov r0.w, v0.w")
    out.append("mov oC0, r0")
    return "\n".join(out) + "\n"


def rgba_swizzle(slot):
    """Slot = red source + 4 * green source + 16 * blue source + 64 * alpha source."""
    return "".join(CHANNELS[(slot >> (2 * i)) & 3] for i in range(4))


def down_scale_source(n):
    """Mean of the n x n texels an output pixel covers. The coordinate arrives at the corner
    they share; c16 on hold the n x n tap offsets (dx, dy, 0, 0). n = 8 needs more taps than
    ps_2_0 allows and runs as ps_3_0."""
    sm3 = n * n > 16
    coord = "v0" if sm3 else "t0"
    out = ["; Reduction to 1/%d: each output pixel is the mean of the %d x %d source texels it"
           % (n, n, n), "; covers. Made by make_packs.py.",
           ";   c16 ... c%d = (dx, dy, 0, 0): offsets of the taps from the shared corner" %
           (16 + n * n - 1), ";   c0 = (0, 0.5, 1, 2)",
           "ps_3_0" if sm3 else "ps_2_0",
           "dcl_texcoord v0.xy" if sm3 else "dcl t0.xy", "dcl_2d s0"]
    for i in range(n * n):
        reg = "r0" if i == 0 else "r1"
        out.append("add r1.xy, %s, c%d" % (coord, 16 + i))
        out.append("texld %s, r1, s0" % reg)
        if i:
            out.append("add r0, r0, r1")
    halvings = {4: 4, 8: 6}[n]  # 1 / (n x n) as exact halvings
    out += ["mul r0, r0, c0.y"] * halvings
    out.append("mov oC0, r0")
    return "\n".join(out) + "\n"


def gauss_source(radius):
    """One pass of the separable Gaussian over 2 radius + 1 taps, edge texels repeated: as
    Gauss_08Pixel_PS.psa with more taps, which needs ps_3_0."""
    wregs = (radius + 1) // 4
    step, clamp = 16 + wregs, 17 + wregs
    out = ["; One pass of the separable Gaussian blur over %d taps (the centre and %d on each side),"
           % (2 * radius + 1, radius),
           "; run along x and then y; every tap is clamped to the texel centres of the graphic's",
           "; rectangle. Made by make_packs.py.",
           ";   c16 ... c%d = weights of the offsets 0 ... %d, four to a register" %
           (15 + wregs, radius),
           ";   c%d = (dx, dy, 0, 0) one texel step; c%d = (highest u, highest v, lowest u, lowest v)"
           % (step, clamp),
           "ps_3_0", "dcl_texcoord v0.xy", "dcl_2d s0"]
    for j in range((radius + 3) // 4):
        out.append("def c%d, %d, %d, %d, %d" % (200 + j, 4 * j + 1, 4 * j + 2, 4 * j + 3, 4 * j + 4))
    out += ["mov r5, c%d" % step, "max r1.xy, v0, c%d.zwzw" % clamp, "min r1.xy, r1, c%d" % clamp,
            "texld r0, r1, s0", "mul r0, r0, c16.x"]
    for k in range(1, radius + 1):
        kc = "c%d.%s" % (200 + (k - 1) // 4, CHANNELS[(k - 1) % 4])
        wc = "c%d.%s" % (16 + k // 4, CHANNELS[k % 4])
        out += ["mad r1.xy, r5, %s, v0" % kc, "mad r2.xy, r5, -%s, v0" % kc,
                "max r1.xy, r1, c%d.zwzw" % clamp, "min r1.xy, r1, c%d" % clamp,
                "max r2.xy, r2, c%d.zwzw" % clamp, "min r2.xy, r2, c%d" % clamp,
                "texld r1, r1, s0", "texld r2, r2, s0", "add r1, r1, r2",
                "mad r0, r1, %s, r0" % wc]
    out.append("mov oC0, r0")
    return "\n".join(out) + "\n"


def write_text(path, body):
    if not os.path.exists(path) or open(path).read() != body:
        with open(path, "w") as f:
            f.write(body)


def cmd_generate(outdir):
    os.makedirs(outdir, exist_ok=True)
    write_text(os.path.join(outdir, "DownScaleX4.psa"), down_scale_source(4))
    write_text(os.path.join(outdir, "DownScaleX8.psa"), down_scale_source(8))
    write_text(os.path.join(outdir, "Gauss_16Pixel_PS.psa"), gauss_source(15))
    write_text(os.path.join(outdir, "Gauss_32Pixel_PS.psa"), gauss_source(31))
    for color, alpha in BASE_2D_VARIANTS:
        write_text(os.path.join(outdir, base_variant_name(color, alpha) + ".psa"),
                   base_variant_source(color, alpha))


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
        body = text
        for channel, source in zip("RGBA", rgba_swizzle(slot)):
            body = body.replace("@%s@" % channel, source)
        write_text(os.path.join(outdir, "RgbaMix_%03d.psa" % slot), body)


def cmd_packs(bindir, archivedir):
    os.makedirs(archivedir, exist_ok=True)
    default = pack({BASE_VS_SLOT: read(os.path.join(bindir, "Base2D.vso")),
                    DEFAULT_VS_SLOTS + BASE_PS_SLOT: read(os.path.join(bindir, "Base2D.pso"))},
                   DEFAULT_VS_SLOTS + DEFAULT_PS_SLOTS, DEFAULT_CODE_START)
    write(os.path.join(archivedir, "MV1DefaultShaderPack.bin"), default)
    rgba = pack({s: read(os.path.join(bindir, "RgbaMix_%03d.pso" % s)) for s in range(RGBA_SLOTS)},
                RGBA_SLOTS, 512)
    write(os.path.join(archivedir, "LmRgbaMixShaderPack.bin"), rgba)
    base = [base_variant_name(c, a) for c, a in BASE_2D_VARIANTS]
    for name in FILTERS + ["BasBF_" + b for b in BLENDS] + base:
        write(os.path.join(archivedir, name + ".pso"), read(os.path.join(bindir, name + ".pso")))
    for name in VERTEX_SHADERS:
        write(os.path.join(archivedir, name + ".vso"), read(os.path.join(bindir, name + ".vso")))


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
    elif len(argv) == 3 and argv[1] == "generate":
        cmd_generate(argv[2])
    elif len(argv) == 4 and argv[1] == "packs":
        cmd_packs(argv[2], argv[3])
    elif len(argv) == 4 and argv[1] == "embed":
        cmd_embed(argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
