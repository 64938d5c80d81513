/*
 * Implements the pins of the library's media-framework filters. A pin keeps no reference count of
 * its own and forwards AddRef and Release to its filter. Its connection state, the peer in
 * connected and the agreed type in mediaType, is read and written under the filter lock. An output
 * pin's Connect tries a fully given type directly; otherwise it tries its own types and then the
 * receiver's. TryConnect records the peer, calls the receiver's ReceiveConnection, and rolls
 * everything back on failure. DsInputPin also holds the allocator that upstream announces and
 * releases it when the connection breaks.
 */
#include "base/dshow_pin.h"

#include <cwchar>
#include <new>

#include "base/dshow_enum.h"
#include "base/dshow_media_type.h"

namespace LmLib {

namespace {

// A type names a whole connection only when its major type, subtype and format are all given.
bool FullySpecified(const AM_MEDIA_TYPE* type) {
  // For example, a type with major type and subtype set but formattype GUID_NULL counts as
  // partial, so Connect enumerates candidates instead of trying it directly.
  return !IsEqualGUID(type->majortype, GUID_NULL) && !IsEqualGUID(type->subtype, GUID_NULL) &&
         !IsEqualGUID(type->formattype, GUID_NULL);
}

}  // namespace

DsPin::DsPin(DsFilter* filter, PIN_DIRECTION direction, const wchar_t* name)
    : filter(filter), direction(direction) {
  // At most 63 characters are copied. The array's zero initialisation keeps the 64th element as
  // the terminator, so a longer name is cut short but stays terminated.
  wcsncpy(this->name, name, 63);
}

DsPin::~DsPin() {
  // Drops the peer reference taken at connection. mediaType is freed whether or not a connection
  // exists.
  if (connected) connected->Release();
  FreeMediaTypeContents(&mediaType);
}

HRESULT STDMETHODCALLTYPE DsPin::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
    *object = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  return QueryExtraInterface(riid, object);
}

// References count on the filter, so a pin lives exactly as long as its filter does.
ULONG STDMETHODCALLTYPE DsPin::AddRef() { return filter->AddRef(); }
ULONG STDMETHODCALLTYPE DsPin::Release() { return filter->Release(); }

HRESULT DsPin::SetMediaType(const AM_MEDIA_TYPE* type) {
  // Frees the old format block before copying, so a reconnection does not leak it. CopyMediaType's
  // result decides whether the connection goes ahead.
  FreeMediaTypeContents(&mediaType);
  return CopyMediaType(&mediaType, type);
}

HRESULT DsPin::TryConnect(IPin* receiver, const AM_MEDIA_TYPE* type) {
  if (CheckMediaType(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  // The peer and type are recorded before the receiver is called, so during ReceiveConnection this
  // pin already reports them through ConnectedTo and ConnectionMediaType.
  filter->Lock();
  HRESULT result = SetMediaType(type);
  if (SUCCEEDED(result)) {
    connected = receiver;
    connected->AddRef();
  }
  filter->Unlock();
  if (FAILED(result)) return result;
  result = receiver->ReceiveConnection(this, type);
  if (SUCCEEDED(result)) {
    result = CompleteConnect(receiver);
    // The receiver has already accepted at this point, so it is told to drop its side when this
    // pin's own completion fails.
    if (FAILED(result)) receiver->Disconnect();
  }
  // Any failure after recording undoes the same state that Disconnect clears, including the
  // BreakConnect hook.
  if (FAILED(result)) {
    filter->Lock();
    connected->Release();
    connected = nullptr;
    FreeMediaTypeContents(&mediaType);
    BreakConnect();
    filter->Unlock();
  }
  return result;
}

HRESULT DsPin::TryTypesOf(IPin* source, IPin* receiver, const AM_MEDIA_TYPE* partial) {
  IEnumMediaTypes* types = nullptr;
  if (FAILED(source->EnumMediaTypes(&types)) || !types) return VFW_E_NO_ACCEPTABLE_TYPES;
  HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
  AM_MEDIA_TYPE* type = nullptr;
  // Next with a count of 1 returns S_OK only when a type came back. Each returned type is deleted
  // whether or not it connected.
  while (types->Next(1, &type, nullptr) == S_OK) {
    // When a partial type is given, only candidates that MediaTypeMatches accepts against it are
    // tried.
    const bool usable = !partial || MediaTypeMatches(partial, type);
    if (usable && SUCCEEDED(TryConnect(receiver, type))) result = S_OK;
    DeleteMediaType(type);
    // Stops at the first type the receiver takes. If none is taken, the result stays
    // VFW_E_NO_ACCEPTABLE_TYPES, even when TryConnect failed with another code.
    if (result == S_OK) break;
  }
  types->Release();
  return result;
}

HRESULT STDMETHODCALLTYPE DsPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
  if (!receiver) return E_POINTER;
  if (direction != PINDIR_OUTPUT) return E_UNEXPECTED;
  filter->Lock();
  const bool busy = connected != nullptr;
  const bool running = filter->CurrentState() != State_Stopped;
  filter->Unlock();
  if (busy) return VFW_E_ALREADY_CONNECTED;
  if (running) return VFW_E_NOT_STOPPED;
  // A null type, or one with any GUID_NULL part, falls through to enumeration.
  if (type && FullySpecified(type)) return TryConnect(receiver, type);
  // Our own types first, then the ones the receiver offers.
  if (TryTypesOf(this, receiver, type) == S_OK) return S_OK;
  // Here the receiver is both the source of the candidate types and the pin that must accept them.
  if (TryTypesOf(receiver, receiver, type) == S_OK) return S_OK;
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT STDMETHODCALLTYPE DsPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  if (direction != PINDIR_INPUT) return E_UNEXPECTED;
  filter->Lock();
  HRESULT result = S_OK;
  // The checks run in order: already connected, then not stopped, then type refused. The first
  // that applies decides the error.
  if (connected) {
    result = VFW_E_ALREADY_CONNECTED;
  } else if (filter->CurrentState() != State_Stopped) {
    result = VFW_E_NOT_STOPPED;
  } else if (CheckMediaType(type) != S_OK) {
    result = VFW_E_TYPE_NOT_ACCEPTED;
  } else {
    result = SetMediaType(type);
    if (SUCCEEDED(result)) {
      connected = connector;
      connected->AddRef();
    }
  }
  filter->Unlock();
  return result;
}

HRESULT STDMETHODCALLTYPE DsPin::Disconnect() {
  filter->Lock();
  HRESULT result = S_OK;
  // The stopped check comes first, so a running filter refuses even when nothing is connected.
  if (filter->CurrentState() != State_Stopped) {
    result = VFW_E_NOT_STOPPED;
  } else if (!connected) {
    result = S_FALSE;
  } else {
    connected->Release();
    connected = nullptr;
    FreeMediaTypeContents(&mediaType);
    BreakConnect();
  }
  filter->Unlock();
  return result;
}

IPin* DsPin::Peer() {
  filter->Lock();
  IPin* peer = connected;
  // The caller owns the added reference and must release it.
  if (peer) peer->AddRef();
  filter->Unlock();
  return peer;
}

HRESULT STDMETHODCALLTYPE DsPin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = Peer();
  return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT STDMETHODCALLTYPE DsPin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  filter->Lock();
  HRESULT result = VFW_E_NOT_CONNECTED;
  if (connected) {
    result = CopyMediaType(type, &mediaType);
  } else {
    // When nothing is connected, the caller gets a zeroed type with no format block to free.
    memset(type, 0, sizeof(*type));
  }
  filter->Unlock();
  return result;
}

HRESULT STDMETHODCALLTYPE DsPin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  // The filter is handed out with a reference that the caller must release.
  info->pFilter = filter;
  filter->AddRef();
  info->dir = direction;
  // The name is cut to MAX_PIN_NAME - 1 characters and terminated explicitly.
  wcsncpy(info->achName, name, MAX_PIN_NAME - 1);
  info->achName[MAX_PIN_NAME - 1] = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsPin::QueryDirection(PIN_DIRECTION* current) {
  if (!current) return E_POINTER;
  *current = direction;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsPin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  // For example, the name L"In" gives (2 + 1) * sizeof(wchar_t) bytes, 6 on Windows. The copy
  // includes the terminator, and the caller frees it with CoTaskMemFree.
  const size_t bytes = (wcslen(name) + 1) * sizeof(wchar_t);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*id) return E_OUTOFMEMORY;
  memcpy(*id, name, bytes);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsPin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  // Any verdict other than S_OK, errors included, becomes S_FALSE.
  return CheckMediaType(type) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE DsPin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  *types = new (std::nothrow) DsEnumMediaTypes(this, 0);
  return *types ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE DsPin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

// Stream control travels downstream only: an output pin does not receive it.
HRESULT STDMETHODCALLTYPE DsPin::EndOfStream() {
  return direction == PINDIR_INPUT ? S_OK : E_UNEXPECTED;
}
HRESULT STDMETHODCALLTYPE DsPin::BeginFlush() {
  return direction == PINDIR_INPUT ? S_OK : E_UNEXPECTED;
}
HRESULT STDMETHODCALLTYPE DsPin::EndFlush() {
  return direction == PINDIR_INPUT ? S_OK : E_UNEXPECTED;
}
HRESULT STDMETHODCALLTYPE DsPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
  return direction == PINDIR_INPUT ? S_OK : E_UNEXPECTED;
}

DsInputPin::DsInputPin(DsFilter* filter, const wchar_t* name) : DsPin(filter, PINDIR_INPUT, name) {}

DsInputPin::~DsInputPin() {
  if (allocator) allocator->Release();
}

HRESULT STDMETHODCALLTYPE DsInputPin::QueryInterface(REFIID riid, void** object) {
  return DsPin::QueryInterface(riid, object);
}
ULONG STDMETHODCALLTYPE DsInputPin::AddRef() { return DsPin::AddRef(); }
ULONG STDMETHODCALLTYPE DsInputPin::Release() { return DsPin::Release(); }

// DsPin::QueryInterface reaches this only for interfaces other than IUnknown and IPin.
HRESULT DsInputPin::QueryExtraInterface(REFIID riid, void** object) {
  if (IsEqualIID(riid, IID_IMemInputPin)) {
    *object = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// No allocator of our own: the upstream pin brings the standard memory allocator.
HRESULT STDMETHODCALLTYPE DsInputPin::GetAllocator(IMemAllocator** current) {
  if (!current) return E_POINTER;
  *current = nullptr;
  return VFW_E_NO_ALLOCATOR;
}

HRESULT STDMETHODCALLTYPE DsInputPin::NotifyAllocator(IMemAllocator* newAllocator, BOOL) {
  if (!newAllocator) return E_POINTER;
  filter->Lock();
  // AddRef comes before Release, so announcing the current allocator again does not drop it to
  // zero.
  newAllocator->AddRef();
  if (allocator) allocator->Release();
  allocator = newAllocator;
  filter->Unlock();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE DsInputPin::ReceiveMultiple(IMediaSample** samples, LONG count,
                                                      LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT result = S_OK;
  // Stops at the first result other than S_OK, S_FALSE included. For example, a failure on the
  // third of five samples leaves processed at 2.
  while (*processed < count) {
    result = Receive(samples[*processed]);
    if (result != S_OK) break;
    ++*processed;
  }
  return result;
}

// S_OK tells upstream that Receive may block.
HRESULT STDMETHODCALLTYPE DsInputPin::ReceiveCanBlock() { return S_OK; }

// Runs under the filter lock after a disconnection or a failed connect, so no allocator is kept
// past the connection.
void DsInputPin::BreakConnect() {
  if (allocator) allocator->Release();
  allocator = nullptr;
}

}  // namespace LmLib
