/*
 * Test images are built in memory as whole encoded files. TestPicture makes the source pixels, and
 * each builder turns a Picture or caller-given raw data into one format's bytes. BMP and DDS
 * builders share a header writer, TGA and 16-bit BMP share the same 5-5-5 packing, and all
 * hand-built headers go through the little-endian Put16 and Put32. PNG and JPEG are encoded by
 * libpng and libjpeg into memory buffers rather than files.
 */
#include "tests/support/image_fixtures.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstring>

namespace lmtest {

Picture TestPicture(int width, int height, bool withAlpha) {
  Picture p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      // Each channel is a different linear mix of x and y wrapped to 0..255, so neighbouring
      // pixels differ; for example x=1, y=0 gives r=37, g=22, b=41, and alpha 29 when withAlpha is
      // set.
      uint32_t r = (x * 37 + y * 11) & 0xFF, g = (x * 5 + y * 53 + 17) & 0xFF,
               b = (x * 97 + y * 3 + 200) & 0xFF;
      uint32_t a = withAlpha ? ((x * 29 + y * 71) & 0xFF) : 0xFF;
      p.argb.push_back((a << 24) | (r << 16) | (g << 8) | b);
    }
  return p;
}

// Little-endian: low byte first; bits above 16 are dropped.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

static void BmpHeaders(Bytes& out, int width, int height, int bits, uint32_t compression,
                       uint32_t paletteBytes, uint32_t dataBytes, uint32_t colorsUsed) {
  // The 14-byte file header plus the 40-byte info header written below come before the palette or
  // masks, so pixel data starts after all three.
  uint32_t offset = 14 + 40 + paletteBytes;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + dataBytes);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  // A negative height, used for top-down files, is stored as its two's-complement bit pattern.
  Put32(out, uint32_t(height));
  Put16(out, 1);
  Put16(out, uint32_t(bits));
  Put32(out, compression);
  Put32(out, dataBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, colorsUsed);
  Put32(out, 0);
}

Bytes BuildBmp(int bits, bool topDown, const Picture& p, const std::vector<uint8_t>& indexes,
               const std::vector<uint32_t>& palette, const std::vector<uint32_t>& masks) {
  // Each row is padded to a multiple of four bytes; for example width 5 at 24 bits needs 15 bytes
  // and rounds up to 16, and width 5 at 4 bits needs 3 and rounds up to 4.
  size_t rowSize = ((size_t(p.width) * bits + 7) / 8 + 3) & ~size_t(3);
  std::vector<Bytes> rows;
  for (int y = 0; y < p.height; y++) {
    Bytes row(rowSize, 0);
    for (int x = 0; x < p.width; x++) {
      uint32_t c = p.At(x, y);
      uint8_t index = indexes.empty() ? 0 : indexes[size_t(y) * p.width + x];
      switch (bits) {
        // Bit 7 of each byte holds the leftmost pixel; in 4-bit rows the even pixel takes the high
        // nibble.
        case 1: row[x / 8] |= uint8_t((index & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= uint8_t((index & 15) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = index; break;
        case 16: {
          // The packing depends only on whether masks is empty: without masks 5-5-5 from the top
          // five bits of each channel, with masks 5-6-5.
          uint32_t v =
              masks.empty()
                  ? (((c >> 19) & 0x1F) << 10) | (((c >> 11) & 0x1F) << 5) | ((c >> 3) & 0x1F)
                  : (((c >> 19) & 0x1F) << 11) | (((c >> 10) & 0x3F) << 5) | ((c >> 3) & 0x1F);
          row[x * 2] = uint8_t(v);
          row[x * 2 + 1] = uint8_t(v >> 8);
          break;
        }
        // The low three bytes of the 0xAARRGGBB value, which on a little-endian host come out as
        // blue, green, red.
        case 24: memcpy(&row[x * 3], &c, 3); break;
        default: memcpy(&row[x * 4], &c, 4); break;
      }
    }
    rows.push_back(row);
  }
  // Palette entries and masks each take four bytes after the headers; the header offset counts
  // only the palette for indexed depths and only the masks otherwise.
  uint32_t paletteBytes = bits <= 8 ? uint32_t(palette.size() * 4) : uint32_t(masks.size() * 4);
  Bytes out;
  // Compression 3 is written whenever masks are given, 0 otherwise.
  BmpHeaders(out, p.width, topDown ? -p.height : p.height, bits, masks.empty() ? 0 : 3,
             paletteBytes, uint32_t(rowSize * p.height), bits <= 8 ? uint32_t(palette.size()) : 0);
  if (bits <= 8)
    for (uint32_t c : palette) Put32(out, c & 0xFFFFFF);
  for (uint32_t m : masks) Put32(out, m);
  for (int y = 0; y < p.height; y++) {
    // Rows were built top row first; bottom-up files are emitted last row first.
    const Bytes& row = rows[size_t(topDown ? y : p.height - 1 - y)];
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

Bytes BuildBmpRle(int compression, int width, int height, const Bytes& encoded,
                  const std::vector<uint32_t>& palette) {
  Bytes out;
  // Compression 1 is stored as 8 bits per pixel, any other value as 4; the encoded stream is
  // copied unchanged after the palette.
  BmpHeaders(out, width, height, compression == 1 ? 8 : 4, uint32_t(compression),
             uint32_t(palette.size() * 4), uint32_t(encoded.size()), uint32_t(palette.size()));
  for (uint32_t c : palette) Put32(out, c & 0xFFFFFF);
  out.insert(out.end(), encoded.begin(), encoded.end());
  return out;
}

static void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  // The io pointer is the output vector passed to png_set_write_fn in BuildPng.
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
static void PngFlush(png_structp) {}

Bytes BuildPng(int width, int height, int colorType, int bitDepth, bool interlace,
               const Bytes& rawRows, const std::vector<uint32_t>& palette, const Bytes& trns) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any later error, and the builder then returns an empty result; this
  // must be set before the other libpng calls.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, uint32_t(width), uint32_t(height), bitDepth, colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte;
  // Palette entries are 0x00RRGGBB, split into the three bytes libpng stores.
  for (uint32_t c : palette) plte.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  if (!plte.empty()) png_set_PLTE(png, info, plte.data(), int(plte.size()));
  Bytes t = trns;
  png_color_16 trnsColor = {};
  if (!t.empty()) {
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      // For palette images transparency holds one alpha byte per palette entry.
      png_set_tRNS(png, info, t.data(), int(t.size()), nullptr);
    } else {  // grey or RGB: two-byte samples
      // For grey and RGB images the key colour is read as big-endian 16-bit samples: bytes 0x01
      // 0x02 give 0x0102; six bytes also fill red, green and blue.
      trnsColor.gray = uint16_t(t[0] << 8 | t[1]);
      if (t.size() >= 6) {
        trnsColor.red = uint16_t(t[0] << 8 | t[1]);
        trnsColor.green = uint16_t(t[2] << 8 | t[3]);
        trnsColor.blue = uint16_t(t[4] << 8 | t[5]);
      }
      png_set_tRNS(png, info, nullptr, 0, &trnsColor);
    }
  }
  png_write_info(png, info);
  // Row length as libpng computes it from the header set above; rawRows must hold height rows of
  // this many bytes, one after another.
  size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; y++)
    rows.push_back(const_cast<uint8_t*>(rawRows.data()) + y * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes BuildRgbaPng(const Picture& p, bool interlace) {
  Bytes raw;
  for (uint32_t c : p.argb) {
    // Stored order for RGBA is red, green, blue, alpha, so the alpha byte moves from the top of
    // the value to the end.
    raw.push_back(uint8_t(c >> 16));
    raw.push_back(uint8_t(c >> 8));
    raw.push_back(uint8_t(c));
    raw.push_back(uint8_t(c >> 24));
  }
  return BuildPng(p.width, p.height, PNG_COLOR_TYPE_RGB_ALPHA, 8, interlace, raw);
}

Bytes EncodeJpegRows(int width, int height, int components, int colorSpace, int quality,
                     const std::function<void(int y, uint8_t* row)>& fillRow) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager uses libjpeg's standard handling; nothing here catches its errors.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets size when compression finishes.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = components;
  c.in_color_space = J_COLOR_SPACE(colorSpace);
  // Size, component count and colour space must be set before jpeg_set_defaults, which chooses its
  // defaults from the colour space.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  Bytes row(size_t(width) * components);
  // One row buffer is reused; fillRow is called once per row in order from 0 to height minus one
  // and must fill width times components bytes.
  while (c.next_scanline < c.image_height) {
    fillRow(int(c.next_scanline), row.data());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // The bytes are copied out before the compressor is destroyed and the libjpeg buffer freed.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  free(buffer);
  return out;
}

Bytes BuildJpeg(const Picture& p, int components) {
  return EncodeJpegRows(p.width, p.height, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB,
                        95, [&](int y, uint8_t* row) {
                          for (int x = 0; x < p.width; x++) {
                            uint32_t v = p.At(x, y);
                            if (components == 1) {
                              // Grey output takes only the red channel.
                              row[x] = uint8_t(v >> 16);
                            } else {
                              row[x * 3] = uint8_t(v >> 16);
                              row[x * 3 + 1] = uint8_t(v >> 8);
                              row[x * 3 + 2] = uint8_t(v);
                            }
                          }
                        });
}

static void PutTgaPixel(Bytes& b, uint32_t c, int depth) {
  if (depth == 16) {
    // 16-bit pixels use the same 5-5-5 packing as BMP; 24 and 32 bits write the value's low bytes
    // first, giving blue, green, red and then alpha.
    Put16(b, (((c >> 19) & 0x1F) << 10) | (((c >> 11) & 0x1F) << 5) | ((c >> 3) & 0x1F));
  } else {
    for (int i = 0; i < depth / 8; i++) b.push_back(uint8_t(c >> (8 * i)));
  }
}

// Simple run-length packets: runs of equal values as run packets, the rest as raw packets.
static void EncodeTgaRuns(Bytes& out, const std::vector<Bytes>& values) {
  size_t i = 0;
  while (i < values.size()) {
    size_t run = 1;
    while (i + run < values.size() && run < 128 && values[i + run] == values[i]) run++;
    if (run >= 2) {
      // A run packet is a count byte with the top bit set and count minus one below, then a single
      // value, for 2 to 128 repeats.
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), values[i].begin(), values[i].end());
      i += run;
      continue;
    }
    size_t raw = 1;
    // A raw packet stops before any value that equals its successor, so that pair can start a run;
    // for A A A B C C the output is run 3 of A, raw 1 of B, run 2 of C.
    while (i + raw < values.size() && raw < 128 &&
           !(i + raw + 1 < values.size() && values[i + raw] == values[i + raw + 1]))
      raw++;
    // The raw header is count minus one without the top bit, for 1 to 128 values.
    out.push_back(uint8_t(raw - 1));
    for (size_t k = 0; k < raw; k++)
      out.insert(out.end(), values[i + k].begin(), values[i + k].end());
    i += raw;
  }
}

Bytes BuildTga(int type, int depth, int descriptor, const Picture& p, int idLength, bool footer) {
  bool mapped = type == 1 || type == 9;
  // Colour-mapped files: the palette is the picture's distinct colours (at most 256).
  std::vector<uint32_t> map;
  std::vector<uint8_t> indexes;
  if (mapped) {
    for (uint32_t c : p.argb) {
      size_t k = 0;
      while (k < map.size() && map[k] != c) k++;
      if (k == map.size()) map.push_back(c);
      indexes.push_back(uint8_t(k));
    }
  }
  Bytes out;
  // The 18-byte header, in order: ID length, colour-map type, image type, first map index, map
  // length, map entry size, x and y origin, width, height, pixel depth and descriptor.
  out.push_back(uint8_t(idLength));
  out.push_back(mapped ? 1 : 0);
  out.push_back(uint8_t(type));
  Put16(out, 0);
  Put16(out, mapped ? uint32_t(map.size()) : 0);
  out.push_back(mapped ? uint8_t(depth) : 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint32_t(p.width));
  Put16(out, uint32_t(p.height));
  // Mapped pixels are one-byte indexes; depth then gives the size of each map entry instead.
  out.push_back(mapped ? 8 : uint8_t(depth));
  out.push_back(uint8_t(descriptor));
  // The image ID is filled with 'a', 'b', 'c' and onward, so its length can be checked.
  for (int i = 0; i < idLength; i++) out.push_back(uint8_t('a' + i));
  for (uint32_t c : map) PutTgaPixel(out, c, depth);
  // The descriptor's bits decide the stored order, and values are collected in that order so both
  // raw and run-length data follow it.
  bool topFirst = descriptor & 0x20, rightToLeft = descriptor & 0x10;
  std::vector<Bytes> values;
  for (int sy = 0; sy < p.height; sy++) {
    int y = topFirst ? sy : p.height - 1 - sy;
    for (int sx = 0; sx < p.width; sx++) {
      int x = rightToLeft ? p.width - 1 - sx : sx;
      Bytes v;
      if (mapped)
        v.push_back(indexes[size_t(y) * p.width + x]);
      else
        PutTgaPixel(v, p.At(x, y), depth);
      values.push_back(v);
    }
  }
  // Types 9 and 10 are the run-length ones.
  if (type >= 9) {
    EncodeTgaRuns(out, values);
  } else {
    for (const Bytes& v : values) out.insert(out.end(), v.begin(), v.end());
  }
  if (footer) {
    // The footer is two zero offsets, the signature and a closing zero byte.
    Put32(out, 0);
    Put32(out, 0);
    const char* sig = "TRUEVISION-XFILE.";
    out.insert(out.end(), sig, sig + 17);
    out.push_back(0);
  }
  return out;
}

static Bytes DdsHeader(int width, int height, uint32_t flags, uint32_t pitch, int mipCount,
                       bool mipCaps, uint32_t pixelFlags, uint32_t fourCc, int bits, uint32_t r,
                       uint32_t g, uint32_t b, uint32_t a) {
  // The four-byte magic is followed by a 124-byte header, height before width, with pitch and
  // depth left 0.
  Bytes out = {'D', 'D', 'S', ' '};
  Put32(out, 124);
  // A nonzero mipCount adds a flag bit to the caller's flags.
  Put32(out, flags | (mipCount ? 0x20000u : 0u));
  Put32(out, uint32_t(height));
  Put32(out, uint32_t(width));
  Put32(out, pitch);
  Put32(out, 0);
  Put32(out, uint32_t(mipCount));
  for (int i = 0; i < 11; i++) Put32(out, 0);
  // The pixel-format block declares its size as 32 bytes: flags, format number, bit count and four
  // channel masks.
  Put32(out, 32);
  Put32(out, pixelFlags);
  Put32(out, fourCc);
  Put32(out, uint32_t(bits));
  Put32(out, r);
  Put32(out, g);
  Put32(out, b);
  Put32(out, a);
  Put32(out, 0x1000 | (mipCaps ? 0x400008u : 0u));
  for (int i = 0; i < 4; i++) Put32(out, 0);
  return out;
}

Bytes BuildDdsMasks(int width, int height, int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                    const Bytes& data, int mipCount, bool mipCaps) {
  // The pixel-format flags add 1 only when an alpha mask is given.
  Bytes out = DdsHeader(width, height, 0x1007, 0, mipCount, mipCaps, 0x40 | (a ? 1 : 0), 0, bits, r,
                        g, b, a);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes BuildDdsFourCc(int width, int height, uint32_t fourCc, const Bytes& data, int mipCount,
                     bool mipCaps, uint32_t pixelFlags) {
  Bytes out =
      DdsHeader(width, height, 0x1007, 0, mipCount, mipCaps, pixelFlags, fourCc, 0, 0, 0, 0, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes BuildBgra(const Picture& p, bool sixteenBits) {
  Bytes out = {'B', 'G', 'R', 'A'};
  // The second word differs between sixteen-bit and eight-bit files; width and height follow.
  Put32(out, sixteenBits ? 0x10101010 : 0x08080808);
  Put32(out, uint32_t(p.width));
  Put32(out, uint32_t(p.height));
  for (uint32_t c : p.argb)
    for (int i = 0; i < 4; i++) {
      // Bytes go out lowest first, so each pixel is blue, green, red, alpha.
      uint8_t v = uint8_t(c >> (8 * i));
      if (sixteenBits) out.push_back(uint8_t(v ^ 0x5A));  // low byte: noise the reader drops
      out.push_back(v);
    }
  return out;
}

}  // namespace lmtest
