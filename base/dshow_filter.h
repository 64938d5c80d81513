#pragma once
// The small filter base of the library's own media-framework filters (the memory source of the
// sound decoder, the movie renderer): reference counting, the filter states, the clock, the
// graph it joined and the pin list. A filter derives from DsFilter, owns its pins as members and
// answers PinCount/GetPin. Windows build only.
#include "base/dshow_platform.h"

namespace LmLib {

class DsPin;

class DsFilter : public IBaseFilter {
 public:
  DsFilter(const CLSID& classId, const wchar_t* name);
  virtual ~DsFilter();
  DsFilter(const DsFilter&) = delete;
  DsFilter& operator=(const DsFilter&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IPersist
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) override;
  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD milliseconds, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

  virtual int PinCount() = 0;
  virtual DsPin* GetPin(int index) = 0;

  // The filter lock: state changes and everything the pins share with them.
  void Lock() { EnterCriticalSection(&lock); }
  void Unlock() { LeaveCriticalSection(&lock); }
  FILTER_STATE CurrentState();
  // Stream time (clock time minus the run start); false when not running or without a clock.
  bool StreamTime(REFERENCE_TIME* time);
  // Sends an event to the graph (EC_COMPLETE and the like); E_FAIL outside a graph.
  HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

 protected:
  // Called with the lock held after the state moved from `from` to `to`.
  virtual void OnStateChange(FILTER_STATE from, FILTER_STATE to) {}
  // Further interfaces of a derived filter (answered after the base ones).
  virtual HRESULT QueryExtraInterface(REFIID riid, void** object) { return E_NOINTERFACE; }

  CRITICAL_SECTION lock;
  FILTER_STATE state = State_Stopped;
  REFERENCE_TIME runStart = 0;

 private:
  void ChangeState(FILTER_STATE to, REFERENCE_TIME start);

  volatile LONG references = 1;
  CLSID classId;
  IReferenceClock* clock = nullptr;
  IFilterGraph* graph = nullptr;  // not referenced: the graph holds the filter
  wchar_t name[128] = {};
  wchar_t joinedName[128] = {};
};

}  // namespace LmLib
