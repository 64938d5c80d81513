/*
 * Implements the pin and media-type enumerators handed out by filters and pins. Neither takes a
 * snapshot: each call asks its owner afresh by index (PinCount/GetPin or GetMediaType), so a
 * cursor position is all an enumerator keeps. Clone copies that position into a new enumerator
 * that takes its own reference on the owner.
 */
#include "base/dshow_enum.h"

#include <new>

#include "base/dshow_filter.h"
#include "base/dshow_media_type.h"
#include "base/dshow_pin.h"

namespace LmLib {

DsEnumPins::DsEnumPins(DsFilter* filter, int position) : filter(filter), position(position) {
  filter->AddRef();
}

DsEnumPins::~DsEnumPins() { filter->Release(); }

HRESULT STDMETHODCALLTYPE DsEnumPins::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IEnumPins)) return E_NOINTERFACE;
  *object = static_cast<IEnumPins*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE DsEnumPins::AddRef() { return InterlockedIncrement(&references); }

ULONG STDMETHODCALLTYPE DsEnumPins::Release() {
  const LONG left = InterlockedDecrement(&references);
  // The object is deleted on the last release, and its destructor drops the reference on the
  // filter.
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE DsEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (!pins) return E_POINTER;
  // With a count of 1 the fetched count may be omitted, as the COM enumerator rules allow; for
  // larger counts it is required.
  if (count > 1 && !fetched) return E_INVALIDARG;
  ULONG got = 0;
  while (got < count && position < filter->PinCount()) {
    DsPin* pin = filter->GetPin(position++);
    // Each returned pin carries a reference the caller must release.
    pin->AddRef();
    pins[got++] = pin;
  }
  if (fetched) *fetched = got;
  return got == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE DsEnumPins::Skip(ULONG count) {
  const int left = filter->PinCount() - position;
  // Past the end, the position is clamped to the pin count and S_FALSE reports the short skip.
  if (static_cast<ULONG>(left) < count) {
    position = filter->PinCount();
    return S_FALSE;
  }
  position += static_cast<int>(count);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsEnumPins::Reset() {
  position = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsEnumPins::Clone(IEnumPins** copy) {
  if (!copy) return E_POINTER;
  *copy = new (std::nothrow) DsEnumPins(filter, position);
  return *copy ? S_OK : E_OUTOFMEMORY;
}

DsEnumMediaTypes::DsEnumMediaTypes(DsPin* pin, int position) : pin(pin), position(position) {
  pin->AddRef();
}

DsEnumMediaTypes::~DsEnumMediaTypes() { pin->Release(); }

HRESULT STDMETHODCALLTYPE DsEnumMediaTypes::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IEnumMediaTypes)) {
    return E_NOINTERFACE;
  }
  *object = static_cast<IEnumMediaTypes*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE DsEnumMediaTypes::AddRef() { return InterlockedIncrement(&references); }

ULONG STDMETHODCALLTYPE DsEnumMediaTypes::Release() {
  const LONG left = InterlockedDecrement(&references);
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE DsEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types,
                                                 ULONG* fetched) {
  if (!types) return E_POINTER;
  if (count > 1 && !fetched) return E_INVALIDARG;
  ULONG got = 0;
  while (got < count) {
    AM_MEDIA_TYPE type = {};
    if (pin->GetMediaType(position, &type) != S_OK) break;
    ++position;
    // The caller frees each record with DeleteMediaType, since both the record and its format
    // block come from CoTaskMemAlloc.
    types[got] = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!types[got]) {
      // On allocation failure the record's contents are freed so the format block is not lost; the
      // position has already moved past that type.
      FreeMediaTypeContents(&type);
      break;
    }
    *types[got++] = type;  // the record takes over the format block
  }
  if (fetched) *fetched = got;
  return got == count ? S_OK : S_FALSE;
}

// Counts types by asking the pin for index 0, 1, 2 and so on until a reply other than S_OK (such
// as VFW_S_NO_MORE_ITEMS), freeing each record it was given.
int DsEnumMediaTypes::TypeCount() {
  int count = 0;
  AM_MEDIA_TYPE type = {};
  while (pin->GetMediaType(count, &type) == S_OK) {
    FreeMediaTypeContents(&type);
    type = {};
    ++count;
  }
  return count;
}

HRESULT STDMETHODCALLTYPE DsEnumMediaTypes::Skip(ULONG count) {
  const int left = TypeCount() - position;
  if (left < 0 || static_cast<ULONG>(left) < count) {
    position = TypeCount();
    return S_FALSE;
  }
  position += static_cast<int>(count);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsEnumMediaTypes::Reset() {
  position = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsEnumMediaTypes::Clone(IEnumMediaTypes** copy) {
  if (!copy) return E_POINTER;
  *copy = new (std::nothrow) DsEnumMediaTypes(pin, position);
  return *copy ? S_OK : E_OUTOFMEMORY;
}

}  // namespace LmLib
