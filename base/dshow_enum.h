#pragma once
// The pin and media-type enumerators the framework asks filters and pins for. Each walks its
// owner's list by index and keeps the owner referenced while it lives. Windows build only.
#include "base/dshow_platform.h"

namespace LmLib {

class DsFilter;
class DsPin;

class DsEnumPins : public IEnumPins {
 public:
  DsEnumPins(DsFilter* filter, int position);
  virtual ~DsEnumPins();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** copy) override;

 private:
  volatile LONG references = 1;
  DsFilter* filter;
  int position;
};

class DsEnumMediaTypes : public IEnumMediaTypes {
 public:
  DsEnumMediaTypes(DsPin* pin, int position);
  virtual ~DsEnumMediaTypes();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** copy) override;

 private:
  int TypeCount();

  volatile LONG references = 1;
  DsPin* pin;
  int position;
};

}  // namespace LmLib
