#pragma once
// Pin bases of the library's own media-framework filters. A pin lives inside its filter and
// counts its references there. DsPin carries the connection (the peer and the agreed media type)
// and the connect protocol of both directions; DsInputPin adds the sample-receiving interface.
// Windows build only.
#include "base/dshow_platform.h"

#include "base/dshow_filter.h"

namespace LmLib {

class DsPin : public IPin {
 public:
  DsPin(DsFilter* filter, PIN_DIRECTION direction, const wchar_t* name);
  virtual ~DsPin();
  DsPin(const DsPin&) = delete;
  DsPin& operator=(const DsPin&) = delete;

  // IUnknown (references belong to the filter)
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IPin
  HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                       double rate) override;

  const wchar_t* Name() const { return name; }
  // S_OK when the pin can carry the type.
  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) = 0;
  // The pin's own types in order of preference; VFW_S_NO_MORE_ITEMS past the last.
  virtual HRESULT GetMediaType(int index, AM_MEDIA_TYPE* type) { return VFW_S_NO_MORE_ITEMS; }
  // The peer (referenced) or null.
  IPin* Peer();

 protected:
  // Records an accepted type as the connection's (called with the filter lock held).
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* type);
  // Output pins: after the receiver took the type; a failure undoes the connection.
  virtual HRESULT CompleteConnect(IPin* receiver) { return S_OK; }
  // After a disconnection (filter lock held).
  virtual void BreakConnect() {}
  virtual HRESULT QueryExtraInterface(REFIID riid, void** object) { return E_NOINTERFACE; }

  DsFilter* filter;
  PIN_DIRECTION direction;
  IPin* connected = nullptr;
  AM_MEDIA_TYPE mediaType = {};

 private:
  HRESULT TryConnect(IPin* receiver, const AM_MEDIA_TYPE* type);
  HRESULT TryTypesOf(IPin* source, IPin* receiver, const AM_MEDIA_TYPE* partial);

  wchar_t name[64] = {};
};

class DsInputPin : public DsPin, public IMemInputPin {
 public:
  DsInputPin(DsFilter* filter, const wchar_t* name);
  ~DsInputPin() override;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IMemInputPin
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override = 0;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count,
                                            LONG* processed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** object) override;
  void BreakConnect() override;

  IMemAllocator* allocator = nullptr;
};

}  // namespace LmLib
