// Movie frames per second: the library's pipeline (the decoding thread keeping its stock, the
// shown frame converted into the frame image) against bare libtheora decoding of the same
// packets followed by a plain YUV to RGB loop, in one run. Then the stock's effect when the
// main loop stalls: how many frames are shown late, with a stock of 1 and of 10.
//
//   movie_bench [FILE]     (default: the 640 x 480 movie made at build time)
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "file/stream.h"
#include "movie/theora_decoder.h"
#include "movie/yuv_convert.h"
#include "platform/thread.h"
#include "tests/support/timing.h"

using namespace LmLib;

namespace {

std::vector<unsigned char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

struct Packets {
  std::vector<std::vector<unsigned char>> headers, frames;
};

Packets SplitPackets(const std::vector<unsigned char>& file) {
  Packets out;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, (long)file.size());
  std::copy(file.begin(), file.end(), buffer);
  ogg_sync_wrote(&sync, (long)file.size());
  ogg_stream_state stream;
  bool started = false;
  ogg_page page;
  ogg_packet packet;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    if (!started) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      started = true;
    }
    if (ogg_stream_pagein(&stream, &page) != 0) continue;
    while (ogg_stream_packetout(&stream, &packet) == 1) {
      std::vector<unsigned char> bytes(packet.packet, packet.packet + packet.bytes);
      (packet.bytes > 0 && (packet.packet[0] & 0x80) ? out.headers : out.frames).push_back(bytes);
    }
  }
  if (started) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return out;
}

inline unsigned char Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : (unsigned char)v; }

// The reference conversion: the textbook integer formula, one pixel at a time.
void PlainYuvToRgb(th_ycbcr_buffer p, unsigned char* out, int width, int height) {
  for (int y = 0; y < height; y++) {
    const unsigned char* ys = p[0].data + y * p[0].stride;
    const unsigned char* us = p[1].data + (y >> 1) * p[1].stride;
    const unsigned char* vs = p[2].data + (y >> 1) * p[2].stride;
    unsigned char* d = out + (size_t)y * width * 4;
    for (int x = 0; x < width; x++, d += 4) {
      const int c = ys[x] - 16, e = us[x >> 1] - 128, f = vs[x >> 1] - 128;
      d[0] = Clamp((298 * c + 516 * e + 128) >> 8);
      d[1] = Clamp((298 * c - 100 * e - 208 * f + 128) >> 8);
      d[2] = Clamp((298 * c + 409 * f + 128) >> 8);
      d[3] = 255;
    }
  }
}

double BareSeconds(const Packets& packets) {
  return lmtest::BestSeconds(3, [&] {
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    for (const auto& h : packets.headers) {
      ogg_packet p = {};
      p.packet = const_cast<unsigned char*>(h.data());
      p.bytes = (long)h.size();
      p.b_o_s = &h == &packets.headers[0];
      th_decode_headerin(&info, &comment, &setup, &p);
    }
    th_dec_ctx* decoder = th_decode_alloc(&info, setup);
    std::vector<unsigned char> rgb((size_t)info.frame_width * info.frame_height * 4);
    for (const auto& f : packets.frames) {
      ogg_packet p = {};
      p.packet = const_cast<unsigned char*>(f.data());
      p.bytes = (long)f.size();
      th_decode_packetin(decoder, &p, nullptr);
      th_ycbcr_buffer picture;
      th_decode_ycbcr_out(decoder, picture);
      PlainYuvToRgb(picture, rgb.data(), info.frame_width, info.frame_height);
    }
    th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
  });
}

TheoraMovie* OpenOver(const std::vector<unsigned char>& file, StreamSource* source, int stock) {
  if (MakeMemoryStreamSource(source, file.data(), (int)file.size()) != 0) return nullptr;
  return OpenTheora(&source->ops, source->handle, stock, 0);
}

double PipelineSeconds(const std::vector<unsigned char>& file, int frames) {
  return lmtest::BestSeconds(3, [&] {
    StreamSource source;
    TheoraMovie* movie = OpenOver(file, &source, 10);
    if (!movie) return;
    // The open already showed frame 0: time the rest as playback does, one frame at a time.
    for (int f = 1; f < frames; f++) {
      TheoraAdvance(movie, 1);
      TheoraOutputFrame(movie, 1, 0, 0);
    }
    CloseTheora(movie);
    source.ops.close(source.handle);
  });
}

// Real-time playback at the movie's rate with a main loop of 16 ms frames that stalls for
// 120 ms every 40 frames (a level load, a hitch). A shown frame is late when its output had to
// wait for the decoder more than 4 ms.
void StallRun(const std::vector<unsigned char>& file, int stock) {
  StreamSource source;
  TheoraMovie* movie = OpenOver(file, &source, stock);
  if (!movie) return;
  double fps = 0;
  int64_t count = 0;
  TheoraInfo(movie, &fps, &count, nullptr, nullptr);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int late = 0, shown = 0, skipped = 0;
  double waited = 0;
  for (int loop = 0;; loop++) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const int wanted = (int)(elapsed * fps);
    if (wanted >= count) break;
    const int now = movie->outputFrame.load();
    if (wanted != now) {
      skipped += wanted - now - 1;
      TheoraAdvance(movie, wanted - now);
      const auto before = Clock::now();
      TheoraOutputFrame(movie, 1, 0, 0);
      const double wait = std::chrono::duration<double>(Clock::now() - before).count() * 1000;
      shown++;
      waited += wait;
      if (wait > 4) late++;
    }
    PlatformSleep(loop % 40 == 39 ? 120 : 16);
  }
  printf("stall: stock %2d: %d frames shown, %d late (waited %.1f ms in all), %d passed over\n",
         stock, shown, late, waited, skipped);
  CloseTheora(movie);
  source.ops.close(source.handle);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : LM_BENCH_MOVIE;
  const std::vector<unsigned char> file = ReadFile(path);
  const Packets packets = SplitPackets(file);
  if (packets.frames.empty()) {
    fprintf(stderr, "no Theora frames in %s\n", path);
    return 1;
  }
  BuildYuvTables();
  const int frames = (int)packets.frames.size();
  const double bare = BareSeconds(packets);
  const double pipeline = PipelineSeconds(file, frames);
  printf("movie: %s, %d frames\n", path, frames);
  printf("bare libtheora + plain YUV->RGB: %.1f frames/s\n", frames / bare);
  printf("library pipeline (thread + stock + output to image): %.1f frames/s\n", frames / pipeline);
  printf("pipeline time ratio to bare %.2f (target <= 1.20)\n", pipeline / bare);
  StallRun(file, 1);
  StallRun(file, 10);
  return 0;
}
