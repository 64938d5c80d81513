/*
 * Implements the filter base shared by the library's filters. State, clock, graph and names are
 * guarded by one critical section. Methods that call out of the filter (StreamTime, NotifyEvent)
 * take a reference under the lock and make the call after releasing it. State changes go through
 * ChangeState, which stores the run start and calls OnStateChange with the lock held, so derived
 * filters see each transition in order.
 */
#include "base/dshow_filter.h"

#include <cwchar>
#include <new>

#include "base/dshow_enum.h"
#include "base/dshow_pin.h"

namespace LmLib {

DsFilter::DsFilter(const CLSID& classId, const wchar_t* name) : classId(classId) {
  InitializeCriticalSection(&lock);
  // At most 127 characters are copied into the zeroed 128-wide buffer, so the last character stays
  // 0.
  wcsncpy(this->name, name, 127);
}

DsFilter::~DsFilter() {
  if (clock) clock->Release();
  DeleteCriticalSection(&lock);
}

HRESULT STDMETHODCALLTYPE DsFilter::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // All four interfaces are answered with the IBaseFilter pointer, which derives from each of
  // them.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist) ||
      IsEqualIID(riid, IID_IMediaFilter) || IsEqualIID(riid, IID_IBaseFilter)) {
    *object = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  return QueryExtraInterface(riid, object);
}

ULONG STDMETHODCALLTYPE DsFilter::AddRef() { return InterlockedIncrement(&references); }

ULONG STDMETHODCALLTYPE DsFilter::Release() {
  const LONG left = InterlockedDecrement(&references);
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE DsFilter::GetClassID(CLSID* id) {
  if (!id) return E_POINTER;
  *id = classId;
  return S_OK;
}

void DsFilter::ChangeState(FILTER_STATE to, REFERENCE_TIME start) {
  Lock();
  const FILTER_STATE from = state;
  state = to;
  if (to == State_Running) runStart = start;
  OnStateChange(from, to);
  Unlock();
}

HRESULT STDMETHODCALLTYPE DsFilter::Stop() {
  ChangeState(State_Stopped, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsFilter::Pause() {
  ChangeState(State_Paused, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsFilter::Run(REFERENCE_TIME start) {
  // Run from Stopped passes through Paused, as the framework expects of every filter.
  if (CurrentState() == State_Stopped) ChangeState(State_Paused, 0);
  ChangeState(State_Running, start);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsFilter::GetState(DWORD, FILTER_STATE* current) {
  if (!current) return E_POINTER;
  *current = CurrentState();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsFilter::SetSyncSource(IReferenceClock* newClock) {
  Lock();
  // The new clock is referenced before the old one is released, so setting the clock already held
  // never lets its count reach 0.
  if (newClock) newClock->AddRef();
  if (clock) clock->Release();
  clock = newClock;
  Unlock();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsFilter::GetSyncSource(IReferenceClock** current) {
  if (!current) return E_POINTER;
  Lock();
  *current = clock;
  // The caller receives its own reference.
  if (clock) clock->AddRef();
  Unlock();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new (std::nothrow) DsEnumPins(this, 0);
  return *pins ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE DsFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  for (int i = 0; i < PinCount(); ++i) {
    DsPin* candidate = GetPin(i);
    // Names are compared exactly, case included.
    if (wcscmp(candidate->Name(), id) == 0) {
      candidate->AddRef();
      *pin = candidate;
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE DsFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  Lock();
  wcsncpy(info->achName, joinedName[0] ? joinedName : name, MAX_FILTER_NAME - 1);
  info->achName[MAX_FILTER_NAME - 1] = 0;
  // The graph pointer goes out with a reference the caller releases, though the filter itself
  // holds none.
  info->pGraph = graph;
  if (graph) graph->AddRef();
  Unlock();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsFilter::JoinFilterGraph(IFilterGraph* newGraph, LPCWSTR newName) {
  Lock();
  graph = newGraph;
  joinedName[0] = 0;
  // A null name leaves joinedName empty, so QueryFilterInfo reports the construction name.
  if (newName) wcsncpy(joinedName, newName, 127);
  Unlock();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DsFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

FILTER_STATE DsFilter::CurrentState() {
  Lock();
  const FILTER_STATE current = state;
  Unlock();
  return current;
}

bool DsFilter::StreamTime(REFERENCE_TIME* time) {
  Lock();
  IReferenceClock* current = state == State_Running ? clock : nullptr;
  if (current) current->AddRef();
  const REFERENCE_TIME start = runStart;
  Unlock();
  if (!current) return false;
  REFERENCE_TIME now = 0;
  // GetTime is called after the lock is released, holding the reference taken under it.
  const HRESULT result = current->GetTime(&now);
  current->Release();
  if (FAILED(result)) return false;
  *time = now - start;
  return true;
}

HRESULT DsFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
  Lock();
  IFilterGraph* current = graph;
  if (current) current->AddRef();
  Unlock();
  if (!current) return E_FAIL;
  IMediaEventSink* sink = nullptr;
  // Events reach the graph through its IMediaEventSink; a graph without one returns that query's
  // failure.
  HRESULT result = current->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink));
  current->Release();
  if (FAILED(result)) return result;
  result = sink->Notify(code, param1, param2);
  sink->Release();
  return result;
}

}  // namespace LmLib
