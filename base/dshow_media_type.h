#pragma once
// Media-type records of the media framework (AM_MEDIA_TYPE) copied and freed the way the
// framework expects: format blocks come from CoTaskMemAlloc, so a record handed to or received
// from another filter can be freed by either side. Windows build only.
#include "base/dshow_platform.h"

namespace LmLib {

// Frees the format block and the extra interface of a record (the record itself stays).
void FreeMediaTypeContents(AM_MEDIA_TYPE* type);
// Frees a record made by CoTaskMemAlloc (for example one an enumerator gave out) with its contents.
void DeleteMediaType(AM_MEDIA_TYPE* type);
// Copies source into an empty destination (format block duplicated). S_OK or E_OUTOFMEMORY.
HRESULT CopyMediaType(AM_MEDIA_TYPE* destination, const AM_MEDIA_TYPE* source);
// A CoTaskMemAlloc copy of a record, or null.
AM_MEDIA_TYPE* CreateMediaTypeCopy(const AM_MEDIA_TYPE* source);
// True when `partial` is a match for `full`: each GUID of `partial` is GUID_NULL or equal.
bool MediaTypeMatches(const AM_MEDIA_TYPE* partial, const AM_MEDIA_TYPE* full);

}  // namespace LmLib
