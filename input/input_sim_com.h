#pragma once
// What every object of the simulated DirectInput answers the same way.
#include <windows.h>

#include <initializer_list>

namespace LmLib {

// QueryInterface of a simulated object: the object itself, with a reference added, for IUnknown
// and each interface it implements; E_NOINTERFACE for anything else.
inline HRESULT SimQueryInterface(IUnknown* self, REFIID id, void** object,
                                 std::initializer_list<const IID*> implemented) {
  if (object == nullptr) return E_POINTER;
  bool known = IsEqualIID(id, IID_IUnknown);
  for (const IID* each : implemented) known = known || IsEqualIID(id, *each);
  if (!known) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  self->AddRef();
  *object = self;
  return S_OK;
}

}  // namespace LmLib
