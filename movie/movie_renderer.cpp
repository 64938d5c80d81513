// The MovieRenderer filter. Samples arrive on the graph's streaming thread: each waits for its
// time on the clock (while running) or for the graph to run (while paused, after showing the
// first one), then is copied into the back one of two frame buffers; the main thread swaps the
// buffers when it takes the frame, so the frame it reads is never written underneath it.
#include "movie/movie_renderer.h"

#include "base/dshow_platform.h"
#include <dvdmedia.h>

#include <cstring>
#include <new>

#include "base/dshow_filter.h"
#include "base/dshow_media_type.h"
#include "base/dshow_pin.h"
#include "core/memory.h"
#include "image/color_format.h"
#include "movie/movie_renderer_convert.h"

namespace LmLib {

namespace {

const CLSID kMovieRendererClassId = {
    0x6c4c6d4c, 0x5d2a, 0x4a77, {0x8e, 0x31, 0x4d, 0x6f, 0x76, 0x52, 0x6e, 0x64}};
// NV11 has no name in the platform headers: its FOURCC in the standard base GUID.
const GUID kSubtypeNv11 = {
    0x3131564E, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
// Width and height above this are refused in AcceptedHeader, so a height may run from -16384 to
// 16384, excluding 0.
constexpr int kMaxSide = 16384;

// Maps a media subtype to the renderer's video kind. kVideoNone marks an unsupported subtype,
// which AcceptedHeader turns into a refusal, so it is the only subtype list the pin checks.
int KindOfSubtype(const GUID& subtype) {
  if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24)) return kVideoRgb24;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB32)) return kVideoRgb32;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_YV12)) return kVideoYv12;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_NV12)) return kVideoNv12;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2)) return kVideoYuy2;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_UYVY)) return kVideoUyvy;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_YVYU)) return kVideoYvyu;
  if (IsEqualGUID(subtype, kSubtypeNv11)) return kVideoNv11;
  return kVideoNone;
}

// The picture header of an acceptable type, or null.
const BITMAPINFOHEADER* AcceptedHeader(const AM_MEDIA_TYPE* type) {
  if (!IsEqualGUID(type->majortype, MEDIATYPE_Video)) return nullptr;
  if (!IsEqualGUID(type->formattype, FORMAT_VideoInfo)) return nullptr;
  // The size check comes before the cast below, so bmiHeader is only read from a buffer that holds
  // a whole VIDEOINFOHEADER.
  if (!type->pbFormat || type->cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
  if (KindOfSubtype(type->subtype) == kVideoNone) return nullptr;
  const BITMAPINFOHEADER* h = &reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
  if (h->biWidth <= 0 || h->biWidth > kMaxSide) return nullptr;
  // A negative height is legal and marks top-down RGB rows, so both signs are bounded and only
  // zero is refused.
  if (h->biHeight == 0 || h->biHeight > kMaxSide || h->biHeight < -kMaxSide) return nullptr;
  return h;
}

class MovieRendererFilter;

// The filter's single input pin. It only forwards type checks, samples, end of stream and flushes
// to its owner, which holds all the state.
class RendererInputPin : public DsInputPin {
 public:
  explicit RendererInputPin(MovieRendererFilter* owner);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
    // S_FALSE refuses the type without reporting an error, so the graph can go on offering other
    // types.
    return AcceptedHeader(type) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

 protected:
  HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override;

 private:
  MovieRendererFilter* owner;
};

// Exposes the renderer through IBaseFilter, IMediaSeeking and IAMFilterMiscFlags on one object.
// The streaming thread, the graph and the main thread meet in its fields, guarded by the filter
// lock and by frameLock.
class MovieRendererFilter : public DsFilter, public IMediaSeeking, public IAMFilterMiscFlags {
 public:
  MovieRendererFilter();
  ~MovieRendererFilter() override;

  // Each inherited interface brings its own IUnknown, so all three resolve to DsFilter's, giving
  // one reference count and one identity.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return DsFilter::QueryInterface(riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DsFilter::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DsFilter::Release(); }
  int PinCount() override { return 1; }
  DsPin* GetPin(int index) override { return index == 0 ? &input : nullptr; }

  // IAMFilterMiscFlags: the graph counts renderers to know when the whole movie completed.
  ULONG STDMETHODCALLTYPE GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

  // IMediaSeeking: handed to the upstream filter, which knows the stream.
  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* c) override {
    // Each seeking call is passed on unchanged to the upstream pin's IMediaSeeking.
    return Up(&IMediaSeeking::GetCapabilities, c);
  }
  HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* c) override {
    return Up(&IMediaSeeking::CheckCapabilities, c);
  }
  HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* f) override {
    return Up(&IMediaSeeking::IsFormatSupported, f);
  }
  HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* f) override {
    return Up(&IMediaSeeking::QueryPreferredFormat, f);
  }
  HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* f) override {
    return Up(&IMediaSeeking::GetTimeFormat, f);
  }
  HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* f) override {
    return Up(&IMediaSeeking::IsUsingTimeFormat, f);
  }
  HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* f) override {
    return Up(&IMediaSeeking::SetTimeFormat, f);
  }
  HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* d) override {
    return Up(&IMediaSeeking::GetDuration, d);
  }
  HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* s) override {
    return Up(&IMediaSeeking::GetStopPosition, s);
  }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* c) override {
    return Up(&IMediaSeeking::GetCurrentPosition, c);
  }
  HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                              LONGLONG source, const GUID* sourceFormat) override {
    return Up(&IMediaSeeking::ConvertTimeFormat, target, targetFormat, source, sourceFormat);
  }
  HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                         DWORD stopFlags) override {
    return Up(&IMediaSeeking::SetPositions, current, currentFlags, stop, stopFlags);
  }
  HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override {
    return Up(&IMediaSeeking::GetPositions, current, stop);
  }
  HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override {
    return Up(&IMediaSeeking::GetAvailable, earliest, latest);
  }
  HRESULT STDMETHODCALLTYPE SetRate(double rate) override {
    return Up(&IMediaSeeking::SetRate, rate);
  }
  HRESULT STDMETHODCALLTYPE GetRate(double* rate) override {
    return Up(&IMediaSeeking::GetRate, rate);
  }
  HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override {
    return Up(&IMediaSeeking::GetPreroll, preroll);
  }

  HRESULT Configure(const AM_MEDIA_TYPE* type);
  HRESULT ReceiveSample(IMediaSample* sample);
  HRESULT EndOfStreamReached();
  void SetFlushing(bool on);
  int FrameSize(int* width, int* height);
  // streamEnded is written on the streaming thread, so it is read here under the filter lock.
  bool StreamEnded() {
    Lock();
    const bool ended = streamEnded;
    Unlock();
    return ended;
  }
  int TakeFrame(BaseImage* frame);

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** object) override;
  void OnStateChange(FILTER_STATE from, FILTER_STATE to) override;

 private:
  // Queries the connected upstream pin for IMediaSeeking on each call and releases both references
  // before returning. An unconnected pin gives VFW_E_NOT_CONNECTED, and a peer without seeking
  // gives E_NOTIMPL.
  template <typename... Args, typename... Given>
  HRESULT Up(HRESULT (STDMETHODCALLTYPE IMediaSeeking::*method)(Args...), Given... given) {
    IPin* peer = input.Peer();
    if (!peer) return VFW_E_NOT_CONNECTED;
    IMediaSeeking* seeking = nullptr;
    HRESULT result = peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    peer->Release();
    if (FAILED(result)) return E_NOTIMPL;
    result = (seeking->*method)(given...);
    seeking->Release();
    return result;
  }
  bool WaitForItsTime(IMediaSample* sample);
  void CopySample(IMediaSample* sample);
  void FreeFrames();

  RendererInputPin input;
  // Auto-reset event, so each SetEvent releases one pending wait in WaitForItsTime early, without
  // a manual reset.
  HANDLE wake;  // set on every state change and flush
  bool flushing = false;
  // Holds back EC_COMPLETE while paused, so that it is sent on the next switch to running.
  bool endPending = false;   // end of stream seen while not running
  bool streamEnded = false;  // the last sample before the end of stream has been shown
  // Frame state, under frameLock.
  CRITICAL_SECTION frameLock;
  // Stays kVideoNone until Configure succeeds. FrameSize then reports -1, and CopySample writes
  // nothing.
  int kind = kVideoNone;
  int width = 0, height = 0;
  bool topDown = true;
  // For RGB kinds the frame kind equals the sample kind, so these two row sizes match. They differ
  // only for YUV input.
  int frameRowBytes = 0;   // of the frame memory
  int sampleRowBytes = 0;  // of RGB samples
  // frames[front] belongs to the main thread after TakeFrame, and frames[1 - front] is the back
  // buffer that CopySample writes.
  unsigned char* frames[2] = {};
  int front = 0;
  // Set when the back buffer holds a complete picture. Cleared by the swap in TakeFrame.
  bool newFrame = false;
};

RendererInputPin::RendererInputPin(MovieRendererFilter* owner)
    : DsInputPin(owner, L"In"), owner(owner) {}

HRESULT RendererInputPin::SetMediaType(const AM_MEDIA_TYPE* type) {
  // Configure runs first, so the pin never records a type whose frame buffers could not be made.
  HRESULT result = owner->Configure(type);
  return FAILED(result) ? result : DsInputPin::SetMediaType(type);
}

HRESULT STDMETHODCALLTYPE RendererInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  return owner->ReceiveSample(sample);
}
HRESULT STDMETHODCALLTYPE RendererInputPin::EndOfStream() { return owner->EndOfStreamReached(); }
HRESULT STDMETHODCALLTYPE RendererInputPin::BeginFlush() {
  owner->SetFlushing(true);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE RendererInputPin::EndFlush() {
  owner->SetFlushing(false);
  return S_OK;
}

MovieRendererFilter::MovieRendererFilter()
    : DsFilter(kMovieRendererClassId, L"MovieRenderer"), input(this) {
  InitializeCriticalSection(&frameLock);
  // If this event fails to be made, the waits below still time out every 100 ms at most.
  wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

MovieRendererFilter::~MovieRendererFilter() {
  FreeFrames();
  if (wake) CloseHandle(wake);
  DeleteCriticalSection(&frameLock);
}

// Adds the two extra interfaces to DsFilter's own. As COM requires, a pointer handed out is
// AddRef'd, and an unknown interface gets E_NOINTERFACE.
HRESULT MovieRendererFilter::QueryExtraInterface(REFIID riid, void** object) {
  if (IsEqualIID(riid, IID_IMediaSeeking)) {
    *object = static_cast<IMediaSeeking*>(this);
  } else if (IsEqualIID(riid, IID_IAMFilterMiscFlags)) {
    *object = static_cast<IAMFilterMiscFlags*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

void MovieRendererFilter::FreeFrames() {
  // Pointers are nulled so that the null checks in Configure, CopySample and TakeFrame see freed
  // buffers as absent.
  for (unsigned char*& frame : frames) {
    if (frame) TrackedFree(frame);
    frame = nullptr;
  }
}

// Records the picture layout and makes the two frame buffers for it.
HRESULT MovieRendererFilter::Configure(const AM_MEDIA_TYPE* type) {
  const BITMAPINFOHEADER* header = AcceptedHeader(type);
  if (!header) return VFW_E_TYPE_NOT_ACCEPTED;
  const int newKind = KindOfSubtype(type->subtype);
  const int newWidth = header->biWidth;
  const int newHeight = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // A frame is kept 32-bit unless it arrives as 24-bit RGB.
  const int frameKind = newKind == kVideoRgb24 ? kVideoRgb24 : kVideoRgb32;
  const int rowBytes = VideoRowBytes(frameKind, newWidth);
  const uint64_t bytes = static_cast<uint64_t>(rowBytes) * newHeight;
  // The product is taken in 64 bits, so the size limit cannot be dodged by int overflow on large
  // widths and heights.
  if (bytes > kMaxImageBytes) return VFW_E_TYPE_NOT_ACCEPTED;
  EnterCriticalSection(&frameLock);
  // Buffers are only remade when the kind or size changes. A repeated type keeps them, and their
  // picture too. After a failed allocation, kind is kVideoNone, so the next call always retries.
  if (newKind != kind || newWidth != width || newHeight != height) {
    FreeFrames();
    for (unsigned char*& frame : frames) {
      frame = static_cast<unsigned char*>(TrackedAllocZeroed(static_cast<uint32_t>(bytes), "", 0));
    }
  }
  HRESULT result = S_OK;
  // If either allocation fails, both buffers go and the renderer returns to having no type. This
  // keeps the two-buffer swap from running on a single buffer.
  if (!frames[0] || !frames[1]) {
    FreeFrames();
    kind = kVideoNone;
    width = height = 0;
    result = E_OUTOFMEMORY;
  } else {
    kind = newKind;
    width = newWidth;
    height = newHeight;
    // YUV pictures are top-down whatever the sign of the height; RGB ones only when negative.
    topDown = VideoKindIsYuv(newKind) || header->biHeight < 0;
    frameRowBytes = rowBytes;
    // Used only by the RGB copy, to step through the sample's own rows.
    sampleRowBytes = VideoRowBytes(newKind, newWidth);
  }
  LeaveCriticalSection(&frameLock);
  return result;
}

// Waits until the sample is due: while paused after showing it once, while running until its
// start time on the clock. False when a flush or a stop drops it.
bool MovieRendererFilter::WaitForItsTime(IMediaSample* sample) {
  REFERENCE_TIME start = 0, stop = 0;
  // A sample without a time stamp is shown as soon as the graph runs.
  const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
  bool shown = false;
  for (;;) {
    Lock();
    // A flush or a stop releases the sample at once. Receive then returns S_FALSE for it.
    const bool drop = flushing || state == State_Stopped;
    const FILTER_STATE now = state;
    Unlock();
    if (drop) return false;
    // While paused, the sample is copied once so that a paused movie shows its first picture. The
    // thread then polls each 100 ms, or on wake, for a state change.
    if (now == State_Paused) {
      if (!shown) CopySample(sample);
      shown = true;
      WaitForSingleObject(wake, 100);
      continue;
    }
    REFERENCE_TIME streamTime = 0;
    // If the clock cannot be read, the sample is shown now rather than blocking the stream.
    if (!timed || !StreamTime(&streamTime) || streamTime >= start) return true;
    // The distance is in 100 ns units. 255000 units truncate to 25 ms, and the +1 gives 26 ms, so
    // the thread does not wake just before the sample is due. Waits are capped at 100 ms so that
    // flushes and state changes are rechecked.
    const REFERENCE_TIME wait = (start - streamTime) / 10000 + 1;
    WaitForSingleObject(wake, wait > 100 ? 100 : static_cast<DWORD>(wait));
  }
}

void MovieRendererFilter::CopySample(IMediaSample* sample) {
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return;
  const LONG length = sample->GetActualDataLength();
  if (length <= 0) return;
  EnterCriticalSection(&frameLock);
  // Only the back buffer is written, so the front picture the main thread holds is never
  // overwritten.
  unsigned char* back = frames[1 - front];
  if (back && kind != kVideoNone) {
    if (VideoKindIsYuv(kind)) {
      // A conversion that fails leaves newFrame unchanged, so the previous picture stays the one
      // offered.
      if (ConvertYuvSample(kind, data, static_cast<size_t>(length), width, height, back,
                           frameRowBytes) == 0) {
        newFrame = true;
      }
    } else if (static_cast<uint64_t>(length) >= static_cast<uint64_t>(sampleRowBytes) * height) {
      for (int row = 0; row < height; ++row) {
        // Bottom-up RGB is flipped. With height 4, frame row 0 takes sample row 3.
        const int from = topDown ? row : height - 1 - row;
        memcpy(back + static_cast<size_t>(row) * frameRowBytes,
               data + static_cast<size_t>(from) * sampleRowBytes, frameRowBytes);
      }
      newFrame = true;
    }
  }
  LeaveCriticalSection(&frameLock);
}

HRESULT MovieRendererFilter::ReceiveSample(IMediaSample* sample) {
  // Samples delivered to a stopped renderer are refused.
  if (CurrentState() == State_Stopped) return VFW_E_WRONG_STATE;
  AM_MEDIA_TYPE* changed = nullptr;
  // GetMediaType gives S_OK only when the format changed with this sample. The buffers are
  // reconfigured before the sample is waited for and copied.
  if (sample->GetMediaType(&changed) == S_OK && changed) {
    const HRESULT result = Configure(changed);
    DeleteMediaType(changed);
    if (FAILED(result)) return result;
  }
  // S_FALSE tells the upstream filter to stop delivering until the next flush or stop.
  if (!WaitForItsTime(sample)) return S_FALSE;
  // A sample already shown while paused is copied again here once it is due. That is the same
  // picture again.
  CopySample(sample);
  return S_OK;
}

// A running renderer sends EC_COMPLETE at once, and a paused one defers it. A stopped or flushing
// renderer ignores the end entirely. The event is sent outside the lock.
HRESULT MovieRendererFilter::EndOfStreamReached() {
  Lock();
  const bool running = state == State_Running && !flushing;
  if (!running && !flushing && state != State_Stopped) endPending = true;
  if (!flushing && state != State_Stopped) streamEnded = true;
  Unlock();
  if (running)
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  return S_OK;
}

void MovieRendererFilter::SetFlushing(bool on) {
  Lock();
  flushing = on;
  // A flush discards the stream position, so any end already seen no longer applies.
  endPending = false;
  streamEnded = false;
  Unlock();
  // Wakes a sample waiting in WaitForItsTime so that it sees the flush and drops.
  SetEvent(wake);
}

void MovieRendererFilter::OnStateChange(FILTER_STATE, FILTER_STATE to) {
  // A stop clears both end flags, so the next run starts without a stale end.
  if (to == State_Stopped) endPending = streamEnded = false;
  // Sends the EC_COMPLETE that EndOfStreamReached held back while the graph was paused.
  if (to == State_Running && endPending) {
    endPending = false;
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  }
  // Each state change wakes the waiting sample, so it recomputes its wait or drops.
  SetEvent(wake);
}

int MovieRendererFilter::FrameSize(int* w, int* h) {
  EnterCriticalSection(&frameLock);
  // Width and height are written even when nothing is connected, and are then 0.
  const int result = kind == kVideoNone ? -1 : 0;
  if (w) *w = width;
  if (h) *h = height;
  LeaveCriticalSection(&frameLock);
  return result;
}

int MovieRendererFilter::TakeFrame(BaseImage* frame) {
  EnterCriticalSection(&frameLock);
  const bool fresh = newFrame && frames[0] && frames[1];
  if (fresh) {
    // This swap is the only place front changes. With front 0, CopySample wrote frames[1]; the
    // swap hands frames[1] out and makes frames[0] the next back buffer.
    front = 1 - front;
    newFrame = false;
    // The whole image is cleared first, so fields not set below are zero.
    memset(frame, 0, sizeof(*frame));
    if (kind == kVideoRgb24) {
      MakeRgb24Format(&frame->format);
    } else {
      MakeXrgb32Format(&frame->format);
    }
    frame->width = width;
    frame->height = height;
    frame->pitch = frameRowBytes;
    frame->pixels = frames[front];
  }
  LeaveCriticalSection(&frameLock);
  // Returns 0 when no new picture has arrived. In that case *frame is left untouched.
  return fresh ? 1 : 0;
}

MovieRendererFilter* AsRenderer(IBaseFilter* filter) {
  // The cast goes through DsFilter, mirroring CreateMovieRenderer. It is only valid for filters
  // made there.
  return static_cast<MovieRendererFilter*>(static_cast<DsFilter*>(filter));
}

}  // namespace

IBaseFilter* CreateMovieRenderer() {
  // With nothrow, a failed allocation gives null rather than throwing.
  MovieRendererFilter* filter = new (std::nothrow) MovieRendererFilter();
  return filter ? static_cast<DsFilter*>(filter) : nullptr;
}

int MovieRendererFrameSize(IBaseFilter* renderer, int* width, int* height) {
  return renderer ? AsRenderer(renderer)->FrameSize(width, height) : -1;
}

int MovieRendererStreamEnded(IBaseFilter* renderer) {
  return renderer && AsRenderer(renderer)->StreamEnded() ? 1 : 0;
}

int MovieRendererTakeFrame(IBaseFilter* renderer, BaseImage* frame) {
  return renderer && frame ? AsRenderer(renderer)->TakeFrame(frame) : 0;
}

}  // namespace LmLib
