/*
 * Serves a block of memory to a media-framework graph as an asynchronous file source: one filter
 * with one output pin that answers IAsyncReader. Only the pointer is kept, so the block must
 * outlive the filter. Requests are filled at once and queued as done, up to 64 deep. WaitForNext
 * hands them out in order, and the manual-reset event ready wakes waiters when requests are queued
 * or a flush begins. The filter lock guards the queue and the flushing flag.
 */
#include "base/dshow_memory_source.h"

#include <cstring>
#include <new>

#include "base/dshow_filter.h"
#include "base/dshow_pin.h"

namespace LmLib {

namespace {

// The class id under which the source reports itself (it is never registered).
const CLSID kMemorySourceClassId = {
    0x6c4c6d4c, 0x3a1e, 0x4f62, {0x9b, 0x51, 0x4d, 0x65, 0x6d, 0x53, 0x72, 0x63}};

constexpr int kMaxQueued = 64;

class MemorySourceFilter;

class AsyncReaderPin : public DsPin, public IAsyncReader {
 public:
  AsyncReaderPin(DsFilter* filter, const unsigned char* data, LONGLONG size, const GUID& subtype);
  ~AsyncReaderPin() override {
    // Samples still queued hold the reference Request took; they are released here.
    for (int i = 0; i < queued; ++i) queue[i].sample->Release();
    CloseHandle(ready);
  }

  // The IUnknown methods of both bases are answered by DsPin's, so the pin keeps a single
  // reference count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return DsPin::QueryInterface(riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DsPin::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DsPin::Release(); }

  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* type) override;

  // IAsyncReader
  HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred,
                                             ALLOCATOR_PROPERTIES* properties,
                                             IMemAllocator** actual) override;
  HRESULT STDMETHODCALLTYPE Request(IMediaSample* sample, DWORD_PTR user) override;
  HRESULT STDMETHODCALLTYPE WaitForNext(DWORD timeout, IMediaSample** sample,
                                        DWORD_PTR* user) override;
  HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
  HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** object) override;

 private:
  struct Done {
    IMediaSample* sample;
    DWORD_PTR user;
  };
  HRESULT FillSample(IMediaSample* sample);

  const unsigned char* data;
  LONGLONG size;
  GUID subtype;
  HANDLE ready;  // set while requests are waiting or a flush runs
  bool flushing = false;
  Done queue[kMaxQueued] = {};
  int queued = 0;
};

class MemorySourceFilter : public DsFilter {
 public:
  MemorySourceFilter(const void* data, LONGLONG size, const GUID& subtype)
      : DsFilter(kMemorySourceClassId, L"Memory Source"),
        output(this, static_cast<const unsigned char*>(data), size, subtype) {}
  int PinCount() override { return 1; }
  DsPin* GetPin(int index) override { return index == 0 ? &output : nullptr; }

 private:
  AsyncReaderPin output;
};

AsyncReaderPin::AsyncReaderPin(DsFilter* filter, const unsigned char* data, LONGLONG size,
                               const GUID& subtype)
    : DsPin(filter, PINDIR_OUTPUT, L"Output"), data(data), size(size), subtype(subtype) {
  // The event is manual-reset and starts unset. It stays signalled until WaitForNext empties the
  // queue or EndFlush finds it empty.
  ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

HRESULT AsyncReaderPin::QueryExtraInterface(REFIID riid, void** object) {
  if (IsEqualIID(riid, IID_IAsyncReader)) {
    *object = static_cast<IAsyncReader*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT AsyncReaderPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  // Any subtype of the stream major type is accepted.
  return IsEqualGUID(type->majortype, MEDIATYPE_Stream) ? S_OK : S_FALSE;
}

HRESULT AsyncReaderPin::GetMediaType(int index, AM_MEDIA_TYPE* type) {
  // VFW_S_NO_MORE_ITEMS is a success code but not S_OK, which is what ends the media-type
  // enumerator's walk.
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  memset(type, 0, sizeof(*type));
  type->majortype = MEDIATYPE_Stream;
  type->subtype = subtype;
  type->bFixedSizeSamples = TRUE;
  type->lSampleSize = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE AsyncReaderPin::RequestAllocator(IMemAllocator* preferred,
                                                           ALLOCATOR_PROPERTIES* properties,
                                                           IMemAllocator** actual) {
  if (!properties || !actual) return E_POINTER;
  *actual = nullptr;
  ALLOCATOR_PROPERTIES wanted = *properties;
  // A zero alignment is given to the allocator as 1.
  if (wanted.cbAlign == 0) wanted.cbAlign = 1;
  // The downstream pin's preferred allocator is used when given; otherwise the framework's
  // standard memory allocator is created.
  IMemAllocator* allocator = preferred;
  if (allocator) {
    allocator->AddRef();
  } else if (FAILED(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IMemAllocator, reinterpret_cast<void**>(&allocator)))) {
    return VFW_E_NO_ALLOCATOR;
  }
  ALLOCATOR_PROPERTIES got = {};
  const HRESULT result = allocator->SetProperties(&wanted, &got);
  if (FAILED(result)) {
    allocator->Release();
    return result;
  }
  *actual = allocator;
  return S_OK;
}

// Sample times carry byte offsets in units of 10^7 (the framework's convention for streams).
HRESULT AsyncReaderPin::FillSample(IMediaSample* sample) {
  REFERENCE_TIME start = 0, stop = 0;
  if (FAILED(sample->GetTime(&start, &stop))) return E_INVALIDARG;
  // Example: a start of 40 960×10^7 and a stop of 45 056×10^7 ask for 4096 bytes at offset 40 960.
  // With a 42 000-byte block the length is cut to 1040, and S_FALSE reports the short read.
  const LONGLONG position = start / 10000000;
  LONGLONG length = (stop - start) / 10000000;
  BYTE* buffer = nullptr;
  if (FAILED(sample->GetPointer(&buffer))) return E_FAIL;
  // A request longer than the sample's buffer is refused before anything is copied.
  if (position < 0 || length < 0 || length > sample->GetSize()) return E_INVALIDARG;
  HRESULT result = S_OK;
  if (position >= size) {
    length = 0;
    result = S_FALSE;
  } else if (length > size - position) {
    length = size - position;
    result = S_FALSE;
  }
  if (length) memcpy(buffer, data + position, static_cast<size_t>(length));
  sample->SetActualDataLength(static_cast<LONG>(length));
  return result;
}

HRESULT STDMETHODCALLTYPE AsyncReaderPin::Request(IMediaSample* sample, DWORD_PTR user) {
  if (!sample) return E_POINTER;
  filter->Lock();
  HRESULT result = S_OK;
  if (flushing) {
    result = VFW_E_WRONG_STATE;
  } else if (queued == kMaxQueued) {
    result = E_OUTOFMEMORY;
  } else {
    // The memory is at hand: the request is complete as soon as it is made.
    FillSample(sample);
    // The reference keeps the sample alive in the queue until WaitForNext passes it to the caller.
    sample->AddRef();
    queue[queued++] = {sample, user};
    SetEvent(ready);
  }
  filter->Unlock();
  return result;
}

HRESULT STDMETHODCALLTYPE AsyncReaderPin::WaitForNext(DWORD timeout, IMediaSample** sample,
                                                      DWORD_PTR* user) {
  if (!sample || !user) return E_POINTER;
  *sample = nullptr;
  *user = 0;
  for (;;) {
    filter->Lock();
    if (queued > 0) {
      const Done next = queue[0];
      // Samples leave in the order they were requested.
      memmove(queue, queue + 1, sizeof(Done) * (queued - 1));
      // During a flush the event stays set, so every waiter keeps returning at once.
      if (--queued == 0 && !flushing) ResetEvent(ready);
      filter->Unlock();
      *sample = next.sample;  // the reference taken by Request goes to the caller
      *user = next.user;
      // Samples drained during a flush come back with VFW_E_WRONG_STATE, still owned by the
      // caller.
      return flushing ? VFW_E_WRONG_STATE : S_OK;
    }
    const bool stop = flushing;
    filter->Unlock();
    if (stop) return VFW_E_WRONG_STATE;
    // A wait that ends other than by timeout loops back to check the queue again.
    if (WaitForSingleObject(ready, timeout) == WAIT_TIMEOUT) return VFW_E_TIMEOUT;
  }
}

HRESULT STDMETHODCALLTYPE AsyncReaderPin::SyncReadAligned(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  return FillSample(sample);
}

HRESULT STDMETHODCALLTYPE AsyncReaderPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
  if (!buffer && length) return E_POINTER;
  if (position < 0 || length < 0) return E_INVALIDARG;
  LONGLONG count = length;
  if (position >= size) {
    count = 0;
  } else if (count > size - position) {
    count = size - position;
  }
  if (count) memcpy(buffer, data + position, static_cast<size_t>(count));
  // Example: position 100, length 50 and a 120-byte block copy 20 bytes and return S_FALSE.
  return count == length ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE AsyncReaderPin::Length(LONGLONG* total, LONGLONG* available) {
  if (!total || !available) return E_POINTER;
  *total = *available = size;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE AsyncReaderPin::BeginFlush() {
  filter->Lock();
  flushing = true;
  // Setting the event releases threads waiting in WaitForNext, which then see the flush.
  SetEvent(ready);
  filter->Unlock();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE AsyncReaderPin::EndFlush() {
  filter->Lock();
  flushing = false;
  // Samples queued before the flush keep the event set until they are collected.
  if (queued == 0) ResetEvent(ready);
  filter->Unlock();
  return S_OK;
}

}  // namespace

IBaseFilter* CreateMemorySourceFilter(const void* data, LONGLONG size, const GUID& subtype) {
  // The filter starts with one reference, which goes to the caller.
  if (!data || size < 0) return nullptr;
  return new (std::nothrow) MemorySourceFilter(data, size, subtype);
}

}  // namespace LmLib
