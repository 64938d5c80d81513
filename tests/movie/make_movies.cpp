// Writes the Ogg Theora test movies with libtheora's own encoder (and libvorbisenc for a sound
// track). Every frame shows its number as a row of black and white 8 x 8 blocks (bit i of the
// number in block i) above colour bars, so a picture tells which frame it is.
//
//   make_movies OUTDIR                      the test set (see kMovies)
//   make_movies FILE W H FRAMES GOP [sound] one movie, 4:2:0, 30 frames/s
//   make_movies --raw FILE W H FRAMES      the same pictures as raw RGB, for other encoders
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One test movie. gop is the keyframe interval the encoder is forced to use, fps is a frame rate
// over a denominator of 1, and format decides the chroma plane sizes in FillFrame.
struct MovieShape {
  const char* name;
  int width, height;  // picture size; the encoded frame is rounded up to 16
  int frames, gop;
  th_pixel_fmt format;
  bool sound;
  bool pagePerPacket;  // every packet flushed onto a page of its own
  int fps;
};

// With one argument, main writes each entry as OUTDIR/name. tiny_pages is 16 x 16 with a page per
// packet, so its 3000 frames give a great many small pages.
const MovieShape kMovies[] = {
    {"short_gop.ogv", 64, 48, 40, 4, TH_PF_420, false, false, 30},
    {"long_gop.ogv", 64, 48, 90, 64, TH_PF_420, false, false, 30},
    {"odd_444.ogv", 50, 30, 12, 6, TH_PF_444, false, false, 30},
    {"odd_422.ogv", 50, 30, 12, 6, TH_PF_422, false, false, 30},
    {"with_sound.ogv", 64, 48, 60, 8, TH_PF_420, true, false, 30},
    {"tiny_pages.ogv", 16, 16, 3000, 100, TH_PF_420, false, true, 30},
    {"screen.ogv", 160, 120, 90, 15, TH_PF_420, false, false, 10},
    {"screen_sound.ogv", 160, 120, 90, 15, TH_PF_420, true, false, 10},
};

// The expected RGB of a frame's pixel (what the encoder is given, before YUV).
void FramePixel(int frame, int x, int y, int width, int* r, int* g, int* b) {
  // The top 8 rows show the number: block x / 8 shows that bit. For frame 5 (binary 101), blocks 0
  // and 2 are 235 and block 1 is 16. Only bits 0 to 15 are drawn, and every block past the 16th
  // stays 16.
  if (y < 8) {
    const int bit = x / 8;
    const int on = bit < 16 && ((frame >> bit) & 1);
    *r = *g = *b = on ? 235 : 16;
    return;
  }
  static const int bars[6][3] = {{200, 40, 40},  {40, 200, 40},  {40, 40, 200},
                                 {200, 200, 40}, {40, 200, 200}, {200, 40, 200}};
  // Splits the width into six bars. With width 160, x = 80 gives 480 / 160 = 3, the yellow bar.
  const int* c = bars[(x * 6 / width) % 6];
  *r = c[0];
  *g = c[1];
  *b = c[2];
}

// Rounds to the nearest integer and limits the result to 0..255.
int Clamp(double v) { return v < 0 ? 0 : v > 255 ? 255 : (int)(v + 0.5); }

// The planes are sized to the encoded frame (a multiple of 16), not the picture. The area outside
// the picture stays at Y 16 and U, V 128. buffer points into planes, so planes must outlive the
// encode call that reads it.
void FillFrame(int frame, const th_info& info, std::vector<unsigned char> planes[3],
               th_ycbcr_buffer buffer) {
  const int w = info.frame_width, h = info.frame_height;
  // 4:4:4 keeps full-width chroma, 4:2:2 halves only the width and 4:2:0 halves both: a 64 x 48
  // frame in 4:2:0 has 32 x 24 chroma planes.
  const int cw = info.pixel_fmt == TH_PF_444 ? w : w / 2;
  const int ch = info.pixel_fmt == TH_PF_420 ? h / 2 : h;
  planes[0].assign((size_t)w * h, 16);
  planes[1].assign((size_t)cw * ch, 128);
  planes[2].assign((size_t)cw * ch, 128);
  for (int y = 0; y < (int)info.pic_height; y++)
    for (int x = 0; x < (int)info.pic_width; x++) {
      int r, g, b;
      FramePixel(frame, x, y, info.pic_width, &r, &g, &b);
      // BT.601 studio-range RGB to YCbCr.
      const double Y = 16 + 0.257 * r + 0.504 * g + 0.098 * b;
      const double U = 128 - 0.148 * r - 0.291 * g + 0.439 * b;
      const double V = 128 + 0.439 * r - 0.368 * g - 0.071 * b;
      planes[0][(size_t)y * w + x] = Clamp(Y);
      // When chroma is subsampled, pixels that share a chroma sample overwrite it in scan order,
      // so the last of them within the picture sets its value.
      const int cx = cw == w ? x : x / 2, cy = ch == h ? y : y / 2;
      planes[1][(size_t)cy * cw + cx] = Clamp(U);
      planes[2][(size_t)cy * cw + cx] = Clamp(V);
    }
  const int sizes[3][2] = {{w, h}, {cw, ch}, {cw, ch}};
  for (int i = 0; i < 3; i++) {
    buffer[i].width = sizes[i][0];
    buffer[i].height = sizes[i][1];
    buffer[i].stride = sizes[i][0];
    buffer[i].data = planes[i].data();
  }
}

// pageout gives only full pages, while flush also forces out a partly filled one; either way every
// page ready is written.
void WritePages(ogg_stream_state* os, FILE* out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
    fwrite(page.header, 1, page.header_len, out);
    fwrite(page.body, 1, page.body_len, out);
  }
}

// The Vorbis encoder and its own Ogg stream. written counts the samples fed so far, so each
// FeedSound call only adds the samples from there up to its target time.
struct SoundTrack {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state os;
  long rate = 44100;
  long written = 0;
};

void StartSound(SoundTrack* s, FILE* out) {
  vorbis_info_init(&s->info);
  // Mono, VBR quality 0.3.
  vorbis_encode_init_vbr(&s->info, 1, s->rate, 0.3f);
  vorbis_comment_init(&s->comment);
  vorbis_analysis_init(&s->dsp, &s->info);
  vorbis_block_init(&s->dsp, &s->block);
  // Serial 2 keeps it apart from the video stream's serial 1.
  ogg_stream_init(&s->os, 2);
  ogg_packet id, comment, code;
  // The identification packet is flushed onto a page of its own. The comment and codebook packets
  // stay buffered until WriteMovie flushes them after the video headers, so both streams' first
  // pages come before any other page.
  vorbis_analysis_headerout(&s->dsp, &s->comment, &id, &comment, &code);
  ogg_stream_packetin(&s->os, &id);
  WritePages(&s->os, out, true);
  ogg_stream_packetin(&s->os, &comment);
  ogg_stream_packetin(&s->os, &code);
}

// Sound up to `seconds` (a 440 Hz tone), its pages written as they fill.
void FeedSound(SoundTrack* s, double seconds, FILE* out, bool last) {
  // The sample reached at `seconds`: 0.1 s at 44100 is 4410, fed as 1024 four times and then 314.
  const long until = (long)(seconds * s->rate);
  while (s->written < until) {
    const long n = until - s->written < 1024 ? until - s->written : 1024;
    float** buffer = vorbis_analysis_buffer(&s->dsp, n);
    for (long i = 0; i < n; i++)
      buffer[0][i] = 0.3f * (float)sin(2 * M_PI * 440.0 * (s->written + i) / s->rate);
    vorbis_analysis_wrote(&s->dsp, n);
    s->written += n;
  }
  // Writing 0 samples ends the stream, so the encoder gives out its remaining blocks.
  if (last) vorbis_analysis_wrote(&s->dsp, 0);
  // Drains every ready block through analysis and the bitrate manager into packets.
  while (vorbis_analysis_blockout(&s->dsp, &s->block) == 1) {
    vorbis_analysis(&s->block, nullptr);
    vorbis_bitrate_addblock(&s->block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&s->dsp, &packet)) ogg_stream_packetin(&s->os, &packet);
  }
  // Pages are written only when full, except on the last call, which flushes everything left.
  WritePages(&s->os, out, last);
}

bool WriteMovie(const std::string& path, const MovieShape& shape) {
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return false;
  th_info info;
  th_info_init(&info);
  // Rounds up to a multiple of 16: 50 x 30 becomes 64 x 32, and 160 x 120 becomes 160 x 128.
  info.frame_width = (shape.width + 15) & ~15;
  info.frame_height = (shape.height + 15) & ~15;
  info.pic_width = shape.width;
  info.pic_height = shape.height;
  info.pic_x = info.pic_y = 0;
  info.fps_numerator = shape.fps;
  info.fps_denominator = 1;
  info.aspect_numerator = info.aspect_denominator = 1;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = shape.format;
  info.target_bitrate = 0;
  info.quality = 48;
  // The granule position's low 7 bits count the frames since the last keyframe, enough for up to
  // 127. That covers the largest gop in kMovies, which is 100.
  info.keyframe_granule_shift = 7;
  th_enc_ctx* encoder = th_encode_alloc(&info);
  if (!encoder) return false;
  int gop = shape.gop;
  th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &gop, sizeof gop);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  // The first header packet alone on the first page, the sound track's first page after it.
  bool first = true;
  // Returns above 0 once for each header packet. Only the first packet is flushed here; the rest
  // wait for the flush after StartSound.
  while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
    ogg_stream_packetin(&os, &packet);
    if (first) WritePages(&os, out, true);
    first = false;
  }
  // Made even without sound, but only used when shape.sound is set.
  SoundTrack sound;
  if (shape.sound) StartSound(&sound, out);
  WritePages(&os, out, true);
  if (shape.sound) WritePages(&sound.os, out, true);

  std::vector<unsigned char> planes[3];
  for (int frame = 0; frame < shape.frames; frame++) {
    th_ycbcr_buffer buffer;
    // The same planes are refilled for every frame.
    FillFrame(frame, info, planes, buffer);
    th_encode_ycbcr_in(encoder, buffer);
    // The last-frame flag marks the end of the video stream. The loop drains every packet the
    // frame produced.
    while (th_encode_packetout(encoder, frame == shape.frames - 1, &packet) > 0) {
      ogg_stream_packetin(&os, &packet);
      // With pagePerPacket set, each packet is flushed onto its own page; otherwise pages leave
      // only when full.
      WritePages(&os, out, shape.pagePerPacket);
    }
    // Sound is fed up to the end of this frame's time (frame 0 at 10 frames/s is 0.1 s), so audio
    // pages follow the video of the same moment. The last frame ends the sound stream.
    if (shape.sound) FeedSound(&sound, (frame + 1.0) / shape.fps, out, frame == shape.frames - 1);
  }
  // Flushes the video that is still buffered.
  WritePages(&os, out, true);
  if (shape.sound) {
    ogg_stream_clear(&sound.os);
    vorbis_block_clear(&sound.block);
    vorbis_dsp_clear(&sound.dsp);
    vorbis_comment_clear(&sound.comment);
    vorbis_info_clear(&sound.info);
  }
  ogg_stream_clear(&os);
  th_comment_clear(&comment);
  th_encode_free(encoder);
  th_info_clear(&info);
  return fclose(out) == 0;
}

}  // namespace

// Frames 0..frames-1 as packed 24-bit RGB, top row first.
bool WriteRawFrames(const char* file, int width, int height, int frames) {
  FILE* out = fopen(file, "wb");
  if (!out) return false;
  // One frame is width * height * 3 bytes with no header (64 x 48 gives 9216), and the same buffer
  // is reused for every frame.
  std::vector<unsigned char> rgb((size_t)width * height * 3);
  for (int frame = 0; frame < frames; frame++) {
    unsigned char* p = rgb.data();
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++, p += 3) {
        int r, g, b;
        FramePixel(frame, x, y, width, &r, &g, &b);
        p[0] = (unsigned char)r;
        p[1] = (unsigned char)g;
        p[2] = (unsigned char)b;
      }
    // A short write closes the file and reports failure.
    if (fwrite(rgb.data(), 1, rgb.size(), out) != rgb.size()) {
      fclose(out);
      return false;
    }
  }
  return fclose(out) == 0;
}

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "--raw") == 0) {
    const int width = atoi(argv[3]), height = atoi(argv[4]), frames = atoi(argv[5]);
    // Exit code 2 means bad arguments, 1 means a write failed and 0 means success.
    if (width <= 0 || height <= 0 || frames <= 0) return 2;
    return WriteRawFrames(argv[2], width, height, frames) ? 0 : 1;
  }
  // Stops at the first movie that cannot be written.
  if (argc == 2) {
    for (const MovieShape& shape : kMovies)
      if (!WriteMovie(std::string(argv[1]) + "/" + shape.name, shape)) {
        fprintf(stderr, "cannot write %s\n", shape.name);
        return 1;
      }
    return 0;
  }
  if (argc == 6 || argc == 7) {
    // A seventh argument turns sound on, whatever it says. The movie is 4:2:0 at 30 frames/s, with
    // pages written as they fill.
    MovieShape shape = {
        "", atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), TH_PF_420, argc == 7, false,
        30};
    if (shape.width <= 0 || shape.height <= 0 || shape.frames <= 0 || shape.gop <= 0) return 2;
    return WriteMovie(argv[1], shape) ? 0 : 1;
  }
  fprintf(stderr,
          "usage: make_movies OUTDIR | make_movies FILE W H FRAMES GOP [sound] |"
          " make_movies --raw FILE W H FRAMES\n");
  return 2;
}
