// Decoding a whole sound file with the platform's media framework: the file's bytes go into a
// filter graph through the library's memory source; the framework picks the parser and decoder,
// a sample grabber hands every PCM buffer to the collector below and a null renderer ends the
// chain, so nothing is played. The graph runs without a clock, as fast as it can decode.
#include "base/dshow_platform.h"
#include <qedit.h>
#include <mmreg.h>

#include <cstring>

#include "base/dshow_media_type.h"
#include "base/dshow_memory_source.h"
#include "core/log.h"
#include "core/memory.h"
#include "file/async_state.h"
#include "platform/thread.h"
#include "sound/converter_readers.h"
#include "sound/sound_dshow.h"
#include "sound/sound_hooks.h"

namespace LmLib {

namespace {

// qedit's sample grabber and null renderer (their class ids are not in every header set).
const CLSID kSampleGrabber = {
    0xC1F400A0, 0x3F08, 0x11d3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kNullRenderer = {
    0xC1F400A4, 0x3F08, 0x11d3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

constexpr uint32_t kGrowStep = 1 << 20;

// Receives the grabber's buffers on the graph's streaming thread and appends them to one PCM
// block, growing it in 1 MB steps. A failed growth stops collecting and is reported after the run.
class PcmCollector : public ISampleGrabberCB {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ISampleGrabberCB)) {
      return E_NOINTERFACE;
    }
    *object = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  // The collector lives on the decoder's stack for the whole run: no counting needed.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE* buffer, LONG length) override {
    if (failed || !buffer || length <= 0) return S_OK;
    const uint64_t need = static_cast<uint64_t>(size) + static_cast<uint32_t>(length);
    if (need > capacity) {
      const uint64_t steps = (need - capacity + kGrowStep - 1) / kGrowStep;
      const uint64_t grown = capacity + steps * kGrowStep;
      void* bigger =
          grown <= 0x7FFFFFFFu ? TrackedRealloc(pcm, static_cast<uint32_t>(grown), "", 0) : nullptr;
      if (!bigger) {
        failed = 1;
        return S_OK;
      }
      pcm = static_cast<unsigned char*>(bigger);
      capacity = static_cast<uint32_t>(grown);
    }
    memcpy(pcm + size, buffer, static_cast<size_t>(length));
    size += static_cast<uint32_t>(length);
    return S_OK;
  }

  unsigned char* pcm = nullptr;
  uint32_t capacity = 0;
  volatile uint32_t size = 0;
  volatile int failed = 0;
};

// Everything one decode holds; Release frees it in reverse.
struct DecodeGraph {
  IGraphBuilder* graph;
  IBaseFilter* source;
  IBaseFilter* grabberFilter;
  ISampleGrabber* grabber;
  IBaseFilter* nullRenderer;
  IMediaFilter* mediaFilter;
  IMediaControl* control;
  IMediaEvent* events;
};

template <typename T>
void ReleaseOne(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

void ReleaseGraph(DecodeGraph* g) {
  if (g->control) g->control->Stop();
  if (g->grabber) g->grabber->SetCallback(nullptr, 1);
  ReleaseOne(g->events);
  ReleaseOne(g->control);
  ReleaseOne(g->mediaFilter);
  if (g->graph) {
    if (g->nullRenderer) g->graph->RemoveFilter(g->nullRenderer);
    if (g->grabberFilter) g->graph->RemoveFilter(g->grabberFilter);
    if (g->source) g->graph->RemoveFilter(g->source);
  }
  ReleaseOne(g->nullRenderer);
  ReleaseOne(g->grabber);
  ReleaseOne(g->grabberFilter);
  ReleaseOne(g->source);
  ReleaseOne(g->graph);
}

// The first pin of a filter in the given direction (referenced), or null.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins))) return nullptr;
  IPin* found = nullptr;
  IPin* pin = nullptr;
  while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) {
      found = pin;
    } else {
      pin->Release();
    }
  }
  pins->Release();
  return found;
}

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
  IPin* out = FirstPin(from, PINDIR_OUTPUT);
  IPin* in = FirstPin(to, PINDIR_INPUT);
  HRESULT result = out && in ? graph->Connect(out, in) : E_FAIL;
  if (out) out->Release();
  if (in) in->Release();
  return result;
}

// Creates the graph and its three filters of ours and connects them; the framework inserts the
// parser and decoder between the source and the grabber. 0 or -1 with its line.
int BuildDecodeGraph(DecodeGraph* g, const void* data, uint32_t size) {
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&g->graph)))) {
    LogAdd("フィルタグラフの作成に失敗しました\n");
    return -1;
  }
  g->source = CreateMemorySourceFilter(data, size, GUID_NULL);
  if (!g->source || FAILED(g->graph->AddFilter(g->source, L"Memory Source"))) {
    LogAdd("メモリソースフィルタの作成に失敗しました\n");
    return -1;
  }
  if (FAILED(CoCreateInstance(kSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&g->grabberFilter))) ||
      FAILED(g->grabberFilter->QueryInterface(IID_ISampleGrabber,
                                              reinterpret_cast<void**>(&g->grabber))) ||
      FAILED(g->graph->AddFilter(g->grabberFilter, L"Sample Grabber"))) {
    LogAdd("サンプルグラバフィルタの作成に失敗しました\n");
    return -1;
  }
  AM_MEDIA_TYPE wanted = {};
  wanted.majortype = MEDIATYPE_Audio;
  wanted.subtype = MEDIASUBTYPE_PCM;
  wanted.formattype = FORMAT_WaveFormatEx;
  if (FAILED(g->grabber->SetMediaType(&wanted))) {
    LogAdd("サンプルグラバのメディアタイプ設定に失敗しました\n");
    return -1;
  }
  if (FAILED(CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&g->nullRenderer))) ||
      FAILED(g->graph->AddFilter(g->nullRenderer, L"Null Renderer"))) {
    LogAdd("ヌルレンダラフィルタの作成に失敗しました\n");
    return -1;
  }
  if (FAILED(ConnectFilters(g->graph, g->source, g->grabberFilter))) {
    LogAdd("音声デコード用フィルタグラフの構築に失敗しました\n");
    return -1;
  }
  if (FAILED(ConnectFilters(g->graph, g->grabberFilter, g->nullRenderer))) {
    LogAdd("ヌルレンダラへの付け替えに失敗しました\n");
    return -1;
  }
  return 0;
}

// The grabber's connected type must be plain PCM (a PCM extensible format counts as PCM).
int ReadPcmFormat(ISampleGrabber* grabber, PcmFormat* out) {
  AM_MEDIA_TYPE type = {};
  if (FAILED(grabber->GetConnectedMediaType(&type))) {
    LogAdd("音声が含まれていないか、オーディオフォーマットの取得に失敗しました。\n");
    return -1;
  }
  int result = 0;
  const WAVEFORMATEX* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
  if (!IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) || !wave ||
      type.cbFormat < sizeof(PCMWAVEFORMAT)) {
    LogAdd("サポート外のストリームフォーマットです。\n");
    result = -1;
  } else {
    bool pcm = wave->wFormatTag == WAVE_FORMAT_PCM;
    if (wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
        type.cbFormat >= sizeof(WAVEFORMATEXTENSIBLE)) {
      const WAVEFORMATEXTENSIBLE* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wave);
      // The PCM subformat has the same value as the PCM media subtype.
      pcm = IsEqualGUID(ext->SubFormat, MEDIASUBTYPE_PCM) != 0;
    }
    if (!pcm || wave->nChannels == 0 || wave->nBlockAlign == 0 || wave->nSamplesPerSec == 0 ||
        (wave->wBitsPerSample != 8 && wave->wBitsPerSample != 16)) {
      LogAdd("サポート外のオーディオフォーマットです。\n");
      result = -1;
    } else {
      *out = MakePcmFormat(wave->nChannels, wave->nSamplesPerSec, wave->wBitsPerSample);
    }
  }
  FreeMediaTypeContents(&type);
  return result;
}

// Messages are pumped only on the thread that owns the window: a decode on a loading thread
// just waits (the pump's per-frame services must not run there).
bool OnMessageThread() {
  return !AsyncLoader.initialised || PlatformCurrentThreadId() == AsyncLoader.mainThreadId;
}

// Runs the graph to its end, pumping messages every 100 ms. 0 or -1 with its line.
int RunToCompletion(DecodeGraph* g) {
  if (FAILED(
          g->graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&g->mediaFilter)))) {
    LogAdd("IMediaFilter の取得に失敗しました\n");
    return -1;
  }
  if (FAILED(g->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g->control)))) {
    LogAdd("IMediaControl の取得に失敗しました\n");
    return -1;
  }
  if (FAILED(g->graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&g->events)))) {
    LogAdd("IMediaEvent の取得に失敗しました\n");
    return -1;
  }
  g->mediaFilter->SetSyncSource(nullptr);
  if (FAILED(g->control->Run())) {
    LogAdd("MP3変換の途中でエラーが発生しました\n");
    return -1;
  }
  for (;;) {
    long code = 0;
    const HRESULT waited = g->events->WaitForCompletion(100, &code);
    if (waited == S_OK) {
      if (code == EC_COMPLETE) return 0;
      LogAdd("MP3変換の途中でエラーが発生しました\n");
      return -1;
    }
    if (waited != E_ABORT && waited != VFW_E_WRONG_STATE) {
      LogAdd("MP3変換の途中でエラーが発生しました\n");
      return -1;
    }
    if (OnMessageThread() && SoundProcessMessages() == -1) {
      LogAdd("MP3変換の途中でソフトが終了しました\n");
      return -1;
    }
  }
}

int DecodeWithGraph(SoundConverter* c, const void* data, uint32_t size, PcmCollector* collector) {
  DecodeGraph g = {};
  int result = BuildDecodeGraph(&g, data, size);
  if (result == 0) result = ReadPcmFormat(g.grabber, &c->outputFormat);
  if (result == 0) {
    g.grabber->SetBufferSamples(FALSE);
    g.grabber->SetOneShot(FALSE);
    if (FAILED(g.grabber->SetCallback(collector, 1))) {
      LogAdd("コールバック関数を設定できません\n");
      result = -1;
    }
  }
  if (result == 0) result = RunToCompletion(&g);
  ReleaseGraph(&g);  // stops the graph: no more buffers arrive after this
  if (result == 0 && collector->failed) {
    LogAdd("PCMデータを格納するメモリ領域の再確保に失敗しました\n");
    result = -1;
  }
  return result;
}

}  // namespace

int OpenMediaReader(SoundConverter* c) {
  const int64_t size = SourceSize(c);
  if (size <= 0 || size > 0x7FFFFFFF) return -1;
  const uint32_t bytes = static_cast<uint32_t>(size);
  unsigned char* file = static_cast<unsigned char*>(TrackedAlloc(bytes, "", 0));
  if (!file) return -1;
  if (SourceSeek(c, 0) != 0 || SourceRead(c, file, bytes) != 0) {
    TrackedFree(file);
    return -1;
  }
  PcmCollector collector;
  const uint64_t capacity = static_cast<uint64_t>(bytes) * 10;
  collector.pcm =
      capacity <= 0x7FFFFFFFu
          ? static_cast<unsigned char*>(TrackedAlloc(static_cast<uint32_t>(capacity), "", 0))
          : nullptr;
  if (!collector.pcm) {
    LogAdd("PCMデータを格納するメモリ領域の確保に失敗しました\n");
    TrackedFree(file);
    return -1;
  }
  collector.capacity = static_cast<uint32_t>(capacity);
  const int result = DecodeWithGraph(c, file, bytes, &collector);
  TrackedFree(file);
  MediaConverterState* m = result == 0 ? static_cast<MediaConverterState*>(
                                             TrackedAllocZeroed(sizeof(MediaConverterState), "", 0))
                                       : nullptr;
  if (!m) {
    TrackedFree(collector.pcm);
    return -1;
  }
  // The block was sized for the worst case: give back what the PCM did not use.
  unsigned char* pcm = collector.pcm;
  if (collector.size > 0 && collector.size < collector.capacity) {
    void* fitted = TrackedRealloc(pcm, collector.size, "", 0);
    if (fitted) pcm = static_cast<unsigned char*>(fitted);
  }
  m->pcm = pcm;
  m->size = collector.size - collector.size % c->outputFormat.blockAlign;
  c->media = m;
  c->dataStart = 0;
  c->dataSize = m->size;
  c->blockSize = c->outputFormat.avgBytesPerSec;
  return 0;
}

}  // namespace LmLib
