/*
 * Helpers the movie tests use to check decoded frames. ReferenceDecode runs libtheora's own
 * decoder over an Ogg file held in memory and keeps each frame's three planes without row padding.
 * ToBgrx turns one such picture into BGRX through the library's own conversion, so it can be
 * compared with what the library draws. FrameNumberOf reads back the number that make_movies draws
 * in the top row of blocks. OpenedMovie keeps the file bytes alive for as long as the memory
 * stream source that the library's Theora decoder reads from.
 */
#include "movie_test_support.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <fstream>
#include <iterator>

#include "movie/yuv_convert.h"

namespace movietest {

std::string MoviePath(const char* name) { return std::string(LM_MOVIE_FILES "/") + name; }

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file; a file that cannot be opened gives an empty vector.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<Picture> ReferenceDecode(const std::vector<unsigned char>& file) {
  std::vector<Picture> pictures;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  // The whole file goes to the sync layer in one piece, so pageout finds every complete page
  // without any further reads.
  char* buffer = ogg_sync_buffer(&sync, (long)file.size());
  std::copy(file.begin(), file.end(), buffer);
  ogg_sync_wrote(&sync, (long)file.size());
  th_info info;
  th_comment comment;
  th_setup_info* setup = nullptr;
  th_dec_ctx* decoder = nullptr;
  th_info_init(&info);
  th_comment_init(&comment);
  ogg_stream_state stream;
  int serial = -1;
  ogg_page page;
  ogg_packet packet;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    // Only the first beginning-of-stream page whose first packet libtheora takes as a header
    // chooses the stream. Any other stream, such as a Vorbis track, is cleared here, and its later
    // pages fail the serial check below.
    if (serial == -1 && ogg_page_bos(&page)) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      ogg_stream_pagein(&stream, &page);
      ogg_stream_packetout(&stream, &packet);
      if (th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
        serial = ogg_page_serialno(&page);
      } else {
        ogg_stream_clear(&stream);
      }
      continue;
    }
    if (serial == -1 || ogg_page_serialno(&page) != serial) continue;
    ogg_stream_pagein(&stream, &page);
    while (ogg_stream_packetout(&stream, &packet) == 1) {
      if (!decoder) {
        // Header packets are taken until headerin returns 0 on the first data packet. The decoder
        // is then made, and that same packet is decoded rather than dropped.
        if (th_decode_headerin(&info, &comment, &setup, &packet) > 0) continue;
        decoder = th_decode_alloc(&info, setup);
      }
      th_decode_packetin(decoder, &packet, nullptr);
      th_ycbcr_buffer out;
      // One picture is kept for each data packet that is fed in.
      th_decode_ycbcr_out(decoder, out);
      Picture p;
      p.width = out[0].width;
      p.height = out[0].height;
      p.chromaWidth = out[1].width;
      p.chromaHeight = out[1].height;
      for (int plane = 0; plane < 3; plane++) {
        std::vector<unsigned char>& dest = plane == 0 ? p.y : plane == 1 ? p.u : p.v;
        // Rows are copied without the stride's padding, so each plane is exactly width times
        // height bytes.
        for (int row = 0; row < out[plane].height; row++)
          dest.insert(dest.end(), out[plane].data + row * out[plane].stride,
                      out[plane].data + row * out[plane].stride + out[plane].width);
      }
      pictures.push_back(std::move(p));
    }
  }
  if (decoder) th_decode_free(decoder);
  if (setup) th_setup_free(setup);
  if (serial != -1) ogg_stream_clear(&stream);
  th_comment_clear(&comment);
  th_info_clear(&info);
  ogg_sync_clear(&sync);
  return pictures;
}

std::vector<unsigned char> ToBgrx(const Picture& p) {
  LmLib::YuvPlanes planes = {p.y.data(), p.u.data(),    p.v.data(),     p.width,      p.height,
                             p.width,    p.chromaWidth, p.chromaHeight, p.chromaWidth};
  std::vector<unsigned char> out((size_t)p.width * p.height * 4);
  // HalfChroma picks the table converter; otherwise the per-pixel converter runs. Either way the
  // output pitch is width * 4, with no padding.
  if (LmLib::HalfChroma(&planes))
    LmLib::YuvToBgrxTables(&planes, out.data(), p.width * 4);
  else
    LmLib::YuvToBgrxPerPixel(&planes, out.data(), p.width * 4);
  return out;
}

int FrameNumberOf(const unsigned char* bgrx, int pitch, int pictureWidth) {
  int number = 0;
  // Samples the centre of each 8 x 8 block, in row 4, for as many blocks as fit in the picture, up
  // to 16. At 160 wide all 16 blocks are read; at 50 wide only 6 are.
  for (int bit = 0; bit < 16 && bit * 8 + 8 <= pictureWidth; bit++) {
    const unsigned char* centre = bgrx + 4 * pitch + (bit * 8 + 4) * 4;
    const int grey = (centre[0] + centre[1] + centre[2]) / 3;
    // A grey between 80 and 170 is neither the drawn black (16) nor the drawn white (235), so the
    // picture is not a numbered frame.
    if (grey > 80 && grey < 170) return -1;
    if (grey >= 170) number |= 1 << bit;
  }
  return number;
}

OpenedMovie::OpenedMovie(std::vector<unsigned char> file, int stockCount) : bytes(std::move(file)) {
  // If the memory source cannot be made, no decoder is opened.
  if (LmLib::MakeMemoryStreamSource(&source, bytes.data(), (int)bytes.size()) < 0) return;
  movie = LmLib::OpenTheora(&source.ops, source.handle, stockCount, 0);
}

OpenedMovie::~OpenedMovie() {
  // The decoder is closed before the source it reads from.
  LmLib::CloseTheora(movie);
  if (source.handle) source.ops.close(source.handle);
}

}  // namespace movietest
