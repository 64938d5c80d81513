/*
 * Copies, frees and compares AM_MEDIA_TYPE records. Format blocks are allocated and freed with the
 * COM task allocator, and the extra interface pUnk is reference-counted, so a copy shares it with
 * its source.
 */
#include "base/dshow_media_type.h"

#include <cstring>

namespace LmLib {

void FreeMediaTypeContents(AM_MEDIA_TYPE* type) {
  if (!type) return;
  if (type->cbFormat && type->pbFormat) CoTaskMemFree(type->pbFormat);
  // The fields are reset so a second call on the same record frees nothing twice.
  type->cbFormat = 0;
  type->pbFormat = nullptr;
  if (type->pUnk) type->pUnk->Release();
  type->pUnk = nullptr;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaTypeContents(type);
  CoTaskMemFree(type);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* destination, const AM_MEDIA_TYPE* source) {
  *destination = *source;
  destination->pbFormat = nullptr;
  destination->cbFormat = 0;
  if (source->cbFormat && source->pbFormat) {
    destination->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (!destination->pbFormat) {
      // The shallow copy above took the source's pUnk without a reference; clearing it keeps a
      // failed copy from releasing it later.
      destination->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    memcpy(destination->pbFormat, source->pbFormat, source->cbFormat);
    destination->cbFormat = source->cbFormat;
  }
  if (destination->pUnk) destination->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaTypeCopy(const AM_MEDIA_TYPE* source) {
  AM_MEDIA_TYPE* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!copy) return nullptr;
  if (FAILED(CopyMediaType(copy, source))) {
    CoTaskMemFree(copy);
    return nullptr;
  }
  return copy;
}

bool MediaTypeMatches(const AM_MEDIA_TYPE* partial, const AM_MEDIA_TYPE* full) {
  auto same = [](const GUID& want, const GUID& have) {
    // Example: a partial record with subtype GUID_NULL and the stream major type matches every
    // full record of that major type.
    return IsEqualGUID(want, GUID_NULL) || IsEqualGUID(want, have);
  };
  return same(partial->majortype, full->majortype) && same(partial->subtype, full->subtype) &&
         same(partial->formattype, full->formattype);
}

}  // namespace LmLib
