// ReadJpeg: JPEG through libjpeg(-turbo), decoded straight into blue-green-red rows.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "core/memory.h"
#include "image/image_load.h"
#include "image/reader_io.h"

namespace LmLib {

namespace {

// Each refill is one read of the source, a call into the system for an uncached file.
constexpr int kJpegBufferSize = 64 * 1024;
// A progressive file can ask for any number of scans, each a pass over the whole image; real
// encoders stay far below this.
constexpr int kJpegMaxScans = 1000;

// One zeroed allocation holds the source manager, the error state, the jump target and the buffers
// that DecodeJpeg allocates. ReadJpeg frees those buffers whichever way decoding ended.
struct JpegRead {
  jpeg_source_mgr manager;  // first, so the decompressor's pointer is also ours
  jpeg_error_mgr error;
  jmp_buf jump;
  jpeg_progress_mgr progress;
  StreamSource* source;
  // length is what the stream held at the start. offset counts the bytes handed to the decoder, so
  // reads never go past length.
  int64_t length;
  int64_t offset;
  bool anyRead;
  JOCTET buffer[kJpegBufferSize];
  uint8_t* pixels;
  uint8_t* cmykRow;
};

// Jumps back to the setjmp in DecodeJpeg instead of the library's default exit. client_data must
// point to this JpegRead.
void JpegErrorExit(j_common_ptr info) {
  JpegRead* r = reinterpret_cast<JpegRead*>(info->client_data);
  longjmp(r->jump, 1);
}
// Library warnings and messages are discarded.
void JpegOutputMessage(j_common_ptr) {}

void JpegProgress(j_common_ptr info) {
  j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(info);
  // Too many scans abort through the same error path as any library error.
  if (d->input_scan_number > kJpegMaxScans) ERREXIT(info, JERR_NOT_COMPILED);
}

void JpegInitSource(j_decompress_ptr) {}

boolean JpegFillInput(j_decompress_ptr info) {
  JpegRead* r = reinterpret_cast<JpegRead*>(info->src);
  int64_t left = r->length - r->offset;
  size_t want = left > kJpegBufferSize ? kJpegBufferSize : size_t(left > 0 ? left : 0);
  size_t got = want ? r->source->ops.read(r->buffer, 1, want, r->source->handle) : 0;
  // An empty source is an error. A source that runs out later gets a warning and a fake end
  // marker, so decoding finishes with what arrived.
  if (got == 0) {
    if (!r->anyRead) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    r->buffer[0] = 0xFF;
    r->buffer[1] = JPEG_EOI;
    got = 2;
  } else {
    r->anyRead = true;
    r->offset += int64_t(got);
  }
  r->manager.next_input_byte = r->buffer;
  r->manager.bytes_in_buffer = got;
  // The manager never suspends: each call returns TRUE with at least two bytes, or leaves through
  // the error path.
  return TRUE;
}

void JpegSkipInput(j_decompress_ptr info, long count) {
  JpegRead* r = reinterpret_cast<JpegRead*>(info->src);
  while (count > 0) {
    // Example: skipping 100 bytes with 30 buffered drops those 30, refills, then skips 70 more.
    if (size_t(count) <= r->manager.bytes_in_buffer) {
      r->manager.next_input_byte += count;
      r->manager.bytes_in_buffer -= size_t(count);
      return;
    }
    count -= long(r->manager.bytes_in_buffer);
    r->manager.bytes_in_buffer = 0;
    JpegFillInput(info);
  }
}

void JpegTermSource(j_decompress_ptr) {}

// Adobe CMYK files store inverted ink amounts; each colour is ink × black / 255.
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; x++, cmyk += 4, bgr += 3) {
    // Example: an ink byte of 200 with black 128 gives 200 * 128 / 255 = 100.
    unsigned k = cmyk[3];
    bgr[0] = uint8_t(cmyk[2] * k / 255);
    bgr[1] = uint8_t(cmyk[1] * k / 255);
    bgr[2] = uint8_t(cmyk[0] * k / 255);
  }
}

int DecodeJpeg(JpegRead* r, jpeg_decompress_struct* info, BaseImage* image) {
  // Any library error lands here and makes this return -1. Anything allocated by then sits in r
  // for ReadJpeg to free.
  if (setjmp(r->jump)) return -1;
  jpeg_create_decompress(info);
  info->client_data = r;
  info->src = &r->manager;
  info->progress = &r->progress;
  info->mem->max_memory_to_use = long(kMaxImageBytes);
  jpeg_read_header(info, TRUE);
  bool grey = info->num_components == 1;
  bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  // JCS_EXT_BGR is the libjpeg-turbo extension that writes blue, green, red per pixel. CMYK and
  // YCCK files come out as four bytes per pixel and are converted row by row.
  info->out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  // These checks run before decompression starts, so no large buffers exist yet. By the byte check
  // below, a 1000-byte file allows at most 1000 * 4096 + 65536 = 4,161,536 pixels, so 2048 x 2048
  // is refused.
  if (info->image_width > uint32_t(kMaxImageSide) || info->image_height > uint32_t(kMaxImageSide))
    return -1;
  // Even flat areas cost a few bits per 8 x 8 block; a file claiming far more pixels than its
  // bytes can describe is a forgery (a missing tail would otherwise be decoded as grey).
  if (uint64_t(info->image_width) * info->image_height > uint64_t(r->length) * 4096 + 65536)
    return -1;
  jpeg_start_decompress(info);
  JDIMENSION width = info->output_width, height = info->output_height;
  int bytes = grey ? 1 : 3;
  uint64_t pitch = uint64_t(width) * bytes;
  // Output dimensions are known only after start; the image buffer is sized from them.
  if (pitch * height > kMaxImageBytes || width == 0 || height == 0) return -1;
  r->pixels = static_cast<uint8_t*>(TrackedAlloc(uint32_t(pitch * height), "", 0));
  if (!r->pixels) return -1;
  if (cmyk) {
    r->cmykRow = static_cast<uint8_t*>(TrackedAlloc(uint32_t(width) * 4, "", 0));
    if (!r->cmykRow) return -1;
  }
  // Grey and colour rows decode straight into the image, up to 16 rows per call. CMYK rows pass
  // one at a time through cmykRow.
  while (info->output_scanline < height) {
    uint8_t* row = r->pixels + size_t(info->output_scanline) * size_t(pitch);
    if (cmyk) {
      JSAMPROW line = r->cmykRow;
      if (jpeg_read_scanlines(info, &line, 1) != 1) return -1;
      CmykRowToBgr(r->cmykRow, row, width);
      continue;
    }
    JSAMPROW lines[16];
    JDIMENSION count = height - info->output_scanline;
    if (count > 16) count = 16;
    for (JDIMENSION i = 0; i < count; i++) lines[i] = row + size_t(i) * size_t(pitch);
    // Zero rows would mean suspension, which this source never asks for, so it is treated as
    // failure.
    if (jpeg_read_scanlines(info, lines, count) == 0) return -1;
  }
  jpeg_finish_decompress(info);
  // The width, height, pitch and format are set here; the pixels are handed over by ReadJpeg, and
  // only on success.
  if (grey)
    MakeGray8Format(&image->format);
  else
    MakeRgb24Format(&image->format);
  image->width = int32_t(width);
  image->height = int32_t(height);
  image->pitch = int32_t(pitch);
  return 0;
}

}  // namespace

int ReadJpeg(StreamSource* source, BaseImage* image) {
  uint8_t marker[2];
  // After the start-of-image marker is checked, the stream is rewound so that libjpeg reads the
  // marker too.
  int start = SourceTell(source);
  if (!ReadExact(source, marker, 2) || marker[0] != 0xFF || marker[1] != 0xD8) return -1;
  if (!SourceSeek(source, start, 0)) return -1;
  // The zeroed memory leaves anyRead false and the buffer pointers null, which the cleanup below
  // relies on.
  JpegRead* r = static_cast<JpegRead*>(TrackedAllocZeroed(sizeof(JpegRead), "", 0));
  if (!r) return -1;
  r->source = source;
  r->length = SourceRemaining(source);
  r->manager.init_source = JpegInitSource;
  r->manager.fill_input_buffer = JpegFillInput;
  r->manager.skip_input_data = JpegSkipInput;
  r->manager.resync_to_restart = jpeg_resync_to_restart;
  r->manager.term_source = JpegTermSource;
  r->progress.progress_monitor = JpegProgress;
  jpeg_decompress_struct info;
  memset(&info, 0, sizeof(info));
  info.err = jpeg_std_error(&r->error);
  r->error.error_exit = JpegErrorExit;
  r->error.output_message = JpegOutputMessage;
  info.client_data = r;
  // A stream of unknown length is refused without decoding.
  int result = r->length < 0 ? -1 : DecodeJpeg(r, &info, image);
  jpeg_destroy_decompress(&info);
  if (r->cmykRow) TrackedFree(r->cmykRow);
  // On success the pixels pass to image; otherwise they are freed here.
  if (result == 0)
    image->pixels = r->pixels;
  else if (r->pixels)
    TrackedFree(r->pixels);
  TrackedFree(r);
  return result;
}

}  // namespace LmLib
