// The simulated DirectInput devices (pads, the system keyboard and mouse) and the
// force-feedback effects of the pads.
#include <cmath>
#include <cstring>

#include "input/input_sim.h"
#include "input/input_sim_com.h"

namespace LmLib {

namespace {

// Which list an object belongs to; each kind is counted on its own when format entries ask for an
// instance number.
enum ObjectKind : int { kAxisObject, kButtonObject, kPovObject };

// One object of a device and where the data format set put it.
struct SimObject {
  int kind;
  // Matched against the format entry's pguid when one is given; a format entry with no pguid
  // accepts any GUID of the right kind.
  const GUID* guid;
  int index;   // SimAxis for pad axes; button, hat or key number otherwise
  int offset;  // -1: not in the data format
};

// Room for the keyboard's 256 keys plus a little more; AddObject silently drops objects beyond
// this count.
constexpr int kMaxObjects = 256 + 16;
// Indexed by SimAxis order, so an axis object's index doubles as its position here; the mouse
// takes the first three, X, Y and Z.
const GUID* const kAxisGuids[kSimAxes] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,
                                          &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};

// An axis value as DirectInput reports it: the pad's own units mapped onto the range set, with
// the dead zone and saturation (in 1/10000 of the travel from the centre) applied first.
LONG MapAxis(const SimPadRecord& pad, int axis) {
  // Worked example: rawMin 0, rawMax 200, value 150, dead zone 1000, saturation 9000, range
  // 0..65535 gives centre 100, travel 0.5, amount 5000, out (5000-1000)/(9000-1000)=0.5, result
  // lround(0 + 1.5/2*65535) = 49151.
  const double centre = (pad.rawMin + pad.rawMax) / 2.0;
  const double half = (pad.rawMax - pad.rawMin) / 2.0;
  // A pad whose raw limits coincide reports travel 0, which lands on the middle of the range set.
  double travel = half > 0 ? (pad.axis[axis] - centre) / half : 0.0;
  if (travel > 1) travel = 1;
  if (travel < -1) travel = -1;
  const double amount = std::fabs(travel) * 10000.0;
  const double zone = pad.deadZone[axis], saturation = pad.saturation[axis];
  double out;
  if (amount <= zone) {
    out = 0;
  } else if (amount >= saturation) {
    out = 1;
  } else {
    // Between the two thresholds the output rises linearly from 0 to 1, so the dead zone does not
    // produce a jump at its edge.
    out = (amount - zone) / (saturation - zone);
  }
  if (travel < 0) out = -out;
  const double low = pad.rangeMin[axis], high = pad.rangeMax[axis];
  // out runs from -1 to 1 and is stretched onto low..high, so the centre maps to the midpoint of
  // the range and full travel to its ends.
  return static_cast<LONG>(std::lround(low + (out + 1) / 2 * (high - low)));
}

class SimEffect;

// One COM object per created device; several objects for the same device share one SimDeviceState
// and SimPadRecord through State() and Pad(), so settings made through one are seen by all.
class SimDevice final : public IDirectInputDevice8A {
 public:
  explicit SimDevice(int device) : device_(device) {
    // Counted so the rest of the simulation can see how many COM objects are still alive.
    SimInput.liveObjects++;
    // A new device object starts from DirectInput's defaults.
    const int live = State().live;
    memset(&State(), 0, sizeof(SimDeviceState));
    State().live = live + 1;
    // Pads also get DirectInput's default range, dead zone and saturation back; the object list is
    // built after, from the pad's current axis mask and counts.
    if (SimPadRecord* pad = Pad()) ResetPad(pad);
    BuildObjects();
  }

  int PadIndex() const { return device_; }
  // A non-negative device_ is a pad index; the keyboard and mouse take the other values, so they
  // have no pad record.
  SimPadRecord* Pad() { return device_ >= 0 ? &SimInput.pads[device_] : nullptr; }
  SimDeviceState& State() {
    if (device_ == kSimKeyboard) return SimInput.keyboard;
    if (device_ == kSimMouse) return SimInput.mouse;
    return SimInput.pads[device_].device;
  }
  // Effects may only be started, stopped or downloaded while this holds.
  int AcquiredExclusively() {
    return State().acquired && (State().cooperativeLevel & DISCL_EXCLUSIVE) != 0;
  }
  // Gives the SimAxis of the axis the current data format placed at this byte offset, or -1 when
  // no axis sits there.
  int AxisAtOffset(DWORD offset) {
    for (int i = 0; i < objectCount_; i++) {
      if (objects_[i].kind == kAxisObject && objects_[i].offset == static_cast<int>(offset))
        return objects_[i].index;
    }
    return -1;
  }

  // IUnknown
  HRESULT WINAPI QueryInterface(REFIID id, void** object) override {
    return SimQueryInterface(this, id, object,
                             {&IID_IDirectInputDeviceA, &IID_IDirectInputDevice2A,
                              &IID_IDirectInputDevice7A, &IID_IDirectInputDevice8A});
  }
  // The count starts at 1 for the creator; interlocked so calls from several threads keep it
  // exact.
  ULONG WINAPI AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG WINAPI Release() override {
    ULONG left = static_cast<ULONG>(InterlockedDecrement(&references_));
    if (left != 0) return left;
    // The last release behaves like Unacquire without the counter, so any playing effects of a pad
    // stop, and the shared event handle is forgotten.
    LoseAcquisition();
    State().event = nullptr;
    State().live--;
    SimInput.liveObjects--;
    delete this;
    return 0;
  }

  // Both the current and the DirectX 3 sized structure are accepted; only dwSize bytes are cleared
  // and written.
  HRESULT WINAPI GetCapabilities(LPDIDEVCAPS caps) override {
    if (caps == nullptr ||
        (caps->dwSize != sizeof(DIDEVCAPS) && caps->dwSize != sizeof(DIDEVCAPS_DX3))) {
      return DIERR_INVALIDPARAM;
    }
    const DWORD size = caps->dwSize;
    memset(caps, 0, size);
    caps->dwSize = size;
    caps->dwFlags = DIDC_ATTACHED;
    // Axis, button and hat counts come from the object list built at construction, so a pad
    // reports only the axes in its mask.
    for (int i = 0; i < objectCount_; i++) {
      if (objects_[i].kind == kAxisObject) caps->dwAxes++;
      if (objects_[i].kind == kButtonObject) caps->dwButtons++;
      if (objects_[i].kind == kPovObject) caps->dwPOVs++;
    }
    if (SimPadRecord* pad = Pad()) {
      caps->dwDevType = DIDEVTYPE_JOYSTICK;
      if (pad->forceFeedback) caps->dwFlags |= DIDC_FORCEFEEDBACK;
      // An unplugged pad is still described but without DIDC_ATTACHED.
      if (!pad->attached) caps->dwFlags &= ~static_cast<DWORD>(DIDC_ATTACHED);
    } else {
      caps->dwDevType = device_ == kSimKeyboard ? DIDEVTYPE_KEYBOARD : DIDEVTYPE_MOUSE;
    }
    return DI_OK;
  }
  HRESULT WINAPI EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetProperty(REFGUID, LPDIPROPHEADER) override { return E_NOTIMPL; }
  HRESULT WINAPI SetProperty(REFGUID property, LPCDIPROPHEADER header) override;

  // Checks run in a fixed order: a data format must be set first, a second Acquire is a no-op,
  // then an unplugged pad and a foreground level without focus are refused.
  HRESULT WINAPI Acquire() override {
    SimDeviceState& state = State();
    if (!state.formatSet) return DIERR_INVALIDPARAM;
    if (state.acquired) return DI_NOEFFECT;
    if (Pad() != nullptr && !Pad()->attached) return DIERR_UNPLUGGED;
    if (!InForeground()) return DIERR_OTHERAPPHASPRIO;
    state.acquired = 1;
    // Successful acquires and unacquires are counted in the shared state for inspection.
    state.acquires++;
    return DI_OK;
  }
  HRESULT WINAPI Unacquire() override {
    // Unacquiring twice is harmless: the second call reports DI_NOEFFECT and does not count.
    if (!State().acquired) return DI_NOEFFECT;
    LoseAcquisition();
    State().unacquires++;
    return DI_OK;
  }
  HRESULT WINAPI GetDeviceState(DWORD size, LPVOID data) override;
  HRESULT WINAPI GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, LPDWORD count,
                               DWORD flags) override;
  HRESULT WINAPI SetDataFormat(LPCDIDATAFORMAT format) override;
  HRESULT WINAPI SetEventNotification(HANDLE event) override {
    // The notification event can only change while the device is not acquired.
    if (State().acquired) return DIERR_ACQUIRED;
    State().event = event;
    return DI_OK;
  }
  HRESULT WINAPI SetCooperativeLevel(HWND window, DWORD flags) override {
    if (State().acquired) return DIERR_ACQUIRED;
    // Exactly one of each pair must be given: e.g. DISCL_EXCLUSIVE | DISCL_FOREGROUND passes,
    // while DISCL_EXCLUSIVE alone or with both foreground and background fails.
    const DWORD exclusive = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD foreground = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    if (exclusive == 0 || exclusive == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE) || foreground == 0 ||
        foreground == (DISCL_FOREGROUND | DISCL_BACKGROUND)) {
      return DIERR_INVALIDPARAM;
    }
    // A foreground or exclusive level belongs to a top-level window of the program.
    if ((flags & (DISCL_FOREGROUND | DISCL_EXCLUSIVE)) &&
        (window == nullptr || !IsWindow(window) || GetAncestor(window, GA_ROOT) != window)) {
      return E_HANDLE;
    }
    // The keyboard cannot be held exclusively in the background.
    if (device_ == kSimKeyboard && (flags & DISCL_EXCLUSIVE) && (flags & DISCL_BACKGROUND))
      return DIERR_UNSUPPORTED;
    State().window = window;
    State().cooperativeLevel = flags;
    return DI_OK;
  }
  HRESULT WINAPI GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA, DWORD, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDeviceInfo(LPDIDEVICEINSTANCEA info) override;
  HRESULT WINAPI RunControlPanel(HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI Initialize(HINSTANCE, DWORD, REFGUID) override { return DI_OK; }
  HRESULT WINAPI CreateEffect(REFGUID type, LPCDIEFFECT effect, LPDIRECTINPUTEFFECT* out,
                              LPUNKNOWN outer) override;
  HRESULT WINAPI EnumEffects(LPDIENUMEFFECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetEffectInfo(LPDIEFFECTINFOA, REFGUID) override { return E_NOTIMPL; }
  HRESULT WINAPI GetForceFeedbackState(LPDWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI SendForceFeedbackCommand(DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID,
                                          DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI Escape(LPDIEFFESCAPE) override { return E_NOTIMPL; }
  // An unplugged pad found while polling loses its acquisition, so the caller must acquire again
  // once it is back.
  HRESULT WINAPI Poll() override {
    if (!State().acquired) return DIERR_NOTACQUIRED;
    if (SimPadRecord* pad = Pad()) {
      if (!pad->attached) {
        LoseAcquisition();
        return DIERR_INPUTLOST;
      }
      // Counts each successful poll of an attached pad.
      pad->polls++;
    }
    // The devices here deliver their data without being polled.
    return DI_NOEFFECT;
  }
  HRESULT WINAPI SendDeviceData(DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI EnumEffectsInFile(LPCSTR, LPDIENUMEFFECTSINFILECALLBACK, LPVOID, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI WriteEffectToFile(LPCSTR, DWORD, LPDIFILEEFFECT, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI BuildActionMap(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI SetActionMap(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetImageInfo(LPDIDEVICEIMAGEINFOHEADERA) override { return E_NOTIMPL; }

 private:
  // A pad index, or the keyboard or mouse value; fixed for the life of the object.
  int device_;
  LONG references_ = 1;
  // Every object the device has, with the offset the current data format gave it.
  SimObject objects_[kMaxObjects];
  int objectCount_ = 0;
  // Hats the format asks for that the pad lacks: DirectInput reports them centred.
  int missingPovOffsets_[4];
  int missingPovCount_ = 0;

  // Static because it works on the shared pad record, not on this object.
  static void ResetPad(SimPadRecord* pad) {
    for (int axis = 0; axis < kSimAxes; axis++) {
      pad->rangeMin[axis] = 0;
      pad->rangeMax[axis] = 65535;
      pad->deadZone[axis] = 0;
      pad->saturation[axis] = 10000;
      // -1 offsets mean the object is not in any data format until SetDataFormat assigns one.
      pad->axisOffset[axis] = -1;
    }
    for (int& offset : pad->povOffset) offset = -1;
    for (int& offset : pad->buttonOffset) offset = -1;
    pad->polls = pad->reads = 0;
    int live = 0;
    for (int i = 0; i < pad->effectCount; i++) live += pad->effects[i].live;
    // Effect slots are only emptied when no effect object still refers to one, since a live
    // SimEffect keeps its slot index.
    if (live == 0) pad->effectCount = 0;
  }
  void AddObject(int kind, const GUID* guid, int index) {
    if (objectCount_ < kMaxObjects) objects_[objectCount_++] = {kind, guid, index, -1};
  }
  void BuildObjects() {
    if (device_ == kSimKeyboard) {
      // Keys are numbered by their index, which is also the instance a format entry must name for
      // them.
      for (int key = 0; key < 256; key++) AddObject(kButtonObject, &GUID_Key, key);
    } else if (device_ == kSimMouse) {
      for (int axis = 0; axis < 3; axis++) AddObject(kAxisObject, kAxisGuids[axis], axis);
      for (int button = 0; button < 8; button++) AddObject(kButtonObject, &GUID_Button, button);
    } else {
      const SimPadRecord& pad = SimInput.pads[device_];
      for (int axis = 0; axis < kSimAxes; axis++) {
        // Only axes set in the pad's mask exist, so a format entry for a missing axis matches
        // nothing.
        if (pad.axisMask & (1 << axis)) AddObject(kAxisObject, kAxisGuids[axis], axis);
      }
      for (int hat = 0; hat < pad.povCount; hat++) AddObject(kPovObject, &GUID_POV, hat);
      for (int button = 0; button < pad.buttonCount; button++)
        AddObject(kButtonObject, &GUID_Button, button);
    }
  }

  // A background level counts as always in the foreground; a foreground level needs the window it
  // was set with to be the foreground window.
  int InForeground() {
    const SimDeviceState& state = State();
    if (!(state.cooperativeLevel & DISCL_FOREGROUND)) return 1;
    return GetForegroundWindow() == state.window;
  }

  // Unacquiring a force-feedback device resets it: every effect stops.
  void LoseAcquisition() {
    State().acquired = 0;
    if (SimPadRecord* pad = Pad()) {
      for (int i = 0; i < pad->effectCount; i++) pad->effects[i].playing = 0;
    }
  }

  int MatchObject(const DIOBJECTDATAFORMAT& entry);
  void MirrorOffsets();
  BYTE ButtonValue(int index);
  DWORD ObjectValue(const SimObject& object);
};

// Assigns the entry's offset to the first object of the right kind, GUID and instance that no
// earlier entry has taken, and returns that kind, or -1 when nothing fits.
int SimDevice::MatchObject(const DIOBJECTDATAFORMAT& entry) {
  const DWORD type = entry.dwType;
  int kind;
  // Axis bits are tested before button bits, so an entry carrying both is treated as an axis.
  if (type & DIDFT_AXIS) {
    kind = kAxisObject;
  } else if (type & DIDFT_POV) {
    kind = kPovObject;
  } else if (type & DIDFT_BUTTON) {
    kind = kButtonObject;
  } else {
    return -1;
  }
  const int anyInstance = (type & DIDFT_INSTANCEMASK) == DIDFT_ANYINSTANCE;
  const int instance = DIDFT_GETINSTANCE(type);
  int nth = 0;  // instance number of the object within its kind
  for (int i = 0; i < objectCount_; i++) {
    SimObject& object = objects_[i];
    if (object.kind != kind) continue;
    // Keyboard instances are key numbers; for other devices the instance is the object's position
    // among objects of its kind, e.g. DIDFT_BUTTON with instance 2 asks for the third button.
    const int number = device_ == kSimKeyboard ? object.index : nth;
    // Counted before the taken check so instance numbers stay fixed no matter which objects
    // earlier entries claimed.
    nth++;
    if (object.offset >= 0) continue;
    if (entry.pguid != nullptr && !IsEqualGUID(*entry.pguid, *object.guid)) continue;
    if (!anyInstance && instance != number) continue;
    object.offset = static_cast<int>(entry.dwOfs);
    return kind;
  }
  return -1;
}

// Copies the offsets onto the pad record, so the rest of the simulation can see where each pad
// object lands in the caller's data.
void SimDevice::MirrorOffsets() {
  SimPadRecord* pad = Pad();
  if (pad == nullptr) return;
  for (int& offset : pad->axisOffset) offset = -1;
  for (int& offset : pad->povOffset) offset = -1;
  for (int& offset : pad->buttonOffset) offset = -1;
  for (int i = 0; i < objectCount_; i++) {
    const SimObject& object = objects_[i];
    if (object.kind == kAxisObject) pad->axisOffset[object.index] = object.offset;
    if (object.kind == kPovObject) pad->povOffset[object.index] = object.offset;
    if (object.kind == kButtonObject) pad->buttonOffset[object.index] = object.offset;
  }
}

// Every object's offset is rebuilt from the new format; the format counts as set only once all
// entries have passed.
HRESULT SimDevice::SetDataFormat(LPCDIDATAFORMAT format) {
  SimDeviceState& state = State();
  if (state.acquired) return DIERR_ACQUIRED;
  if (format == nullptr || format->dwSize != sizeof(DIDATAFORMAT) ||
      format->dwObjSize != sizeof(DIOBJECTDATAFORMAT) || format->dwDataSize % 4 != 0 ||
      (format->dwNumObjs > 0 && format->rgodf == nullptr)) {
    return DIERR_INVALIDPARAM;
  }
  // A pad can be made to refuse any data format, whatever its contents.
  if (Pad() != nullptr && Pad()->refuseDataFormat) return DIERR_INVALIDPARAM;
  for (int i = 0; i < objectCount_; i++) objects_[i].offset = -1;
  missingPovCount_ = 0;
  // Cleared early so that a format refused part way leaves the device unable to be acquired.
  state.formatSet = 0;
  for (DWORD i = 0; i < format->dwNumObjs; i++) {
    const DIOBJECTDATAFORMAT& entry = format->rgodf[i];
    // Buttons take one byte and may sit anywhere; axes and hats take four bytes on a four-byte
    // boundary, e.g. an axis at offset 6 is refused.
    const DWORD size = (entry.dwType & DIDFT_BUTTON) && !(entry.dwType & DIDFT_AXIS) ? 1 : 4;
    if (entry.dwOfs + size > format->dwDataSize || (size == 4 && entry.dwOfs % 4 != 0)) {
      return DIERR_INVALIDPARAM;
    }
    if (MatchObject(entry) >= 0) continue;
    // A required entry with no matching object refuses the whole format and drops every offset
    // assigned so far.
    if (!(entry.dwType & DIDFT_OPTIONAL)) {
      for (int j = 0; j < objectCount_; j++) objects_[j].offset = -1;
      return DIERR_INVALIDPARAM;
    }
    // Optional hats that are missing are remembered so GetDeviceState can still write a value for
    // them.
    if ((entry.dwType & DIDFT_POV) && missingPovCount_ < 4)
      missingPovOffsets_[missingPovCount_++] = static_cast<int>(entry.dwOfs);
  }
  state.formatSet = 1;
  state.formatFlags = format->dwFlags;
  state.dataSize = format->dwDataSize;
  // Done last so the pad record only ever shows offsets from a format that was accepted.
  MirrorOffsets();
  return DI_OK;
}

// Key, mouse button and pad button values are all single bytes kept in the shared simulation
// state.
BYTE SimDevice::ButtonValue(int index) {
  if (device_ == kSimKeyboard) return SimInput.keys[index];
  if (device_ == kSimMouse) return SimInput.mouseButtons[index];
  return SimInput.pads[device_].buttons[index];
}

// Axes of a pad go through MapAxis, so range, dead zone and saturation apply; hats pass the pad's
// stored value unchanged.
DWORD SimDevice::ObjectValue(const SimObject& object) {
  SimPadRecord* pad = Pad();
  if (object.kind == kAxisObject) {
    return pad != nullptr ? static_cast<DWORD>(MapAxis(*pad, object.index)) : 0;  // mouse: still
  }
  if (object.kind == kPovObject) return pad->pov[object.index];
  return ButtonValue(object.index);
}

// Checks run in order: a null buffer, then acquisition, then loss of the pad or focus, which drops
// acquisition, and only then the size, which must equal the format's data size.
HRESULT SimDevice::GetDeviceState(DWORD size, LPVOID data) {
  SimDeviceState& state = State();
  if (data == nullptr) return DIERR_INVALIDPARAM;
  if (!state.acquired) return DIERR_NOTACQUIRED;
  if ((Pad() != nullptr && !Pad()->attached) || !InForeground()) {
    LoseAcquisition();
    return DIERR_INPUTLOST;
  }
  if (size != state.dataSize) return DIERR_INVALIDPARAM;
  BYTE* bytes = static_cast<BYTE*>(data);
  // Bytes the format names no object for read as zero.
  memset(bytes, 0, size);
  for (int i = 0; i < objectCount_; i++) {
    const SimObject& object = objects_[i];
    if (object.offset < 0) continue;
    const DWORD value = ObjectValue(object);
    if (object.kind == kButtonObject) {
      bytes[object.offset] = static_cast<BYTE>(value);
    } else {
      // Four-byte values are copied byte-wise, since the offset only has to be four-aligned within
      // the caller's buffer.
      memcpy(bytes + object.offset, &value, sizeof(value));
    }
  }
  const DWORD centred = 0xFFFFFFFFu;
  for (int i = 0; i < missingPovCount_; i++)
    memcpy(bytes + missingPovOffsets_[i], &centred, sizeof(centred));
  // Counts each successful read of a pad's state.
  if (SimPadRecord* pad = Pad()) pad->reads++;
  return DI_OK;
}

// Delivers keyboard events oldest first; with DIGDD_PEEK they stay queued, otherwise the delivered
// ones are removed.
HRESULT SimDevice::GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, LPDWORD count,
                                 DWORD flags) {
  SimDeviceState& state = State();
  if (count == nullptr) return DIERR_INVALIDPARAM;
  // Both the current and the DirectX 3 sized record are accepted; the larger one gets the DX3
  // fields and zeros after them.
  if (objectSize != sizeof(DIDEVICEOBJECTDATA) && objectSize != sizeof(DIDEVICEOBJECTDATA_DX3))
    return DIERR_INVALIDPARAM;
  if (!state.acquired) return DIERR_NOTACQUIRED;
  // Buffered data needs a buffer size set through DIPROP_BUFFERSIZE before acquiring.
  if (state.bufferSize == 0) return DIERR_NOTBUFFERED;
  // Only the keyboard keeps events here; the other devices' buffers stay empty.
  const int available = device_ == kSimKeyboard ? SimInput.keyEventCount : 0;
  // Takes the smaller of what the caller asked for and what is queued; a null data pointer still
  // counts and removes events without copying them.
  const int taken = static_cast<int>(*count) < available ? static_cast<int>(*count) : available;
  if (data != nullptr) {
    BYTE* out = reinterpret_cast<BYTE*>(data);
    for (int i = 0; i < taken; i++) {
      DIDEVICEOBJECTDATA_DX3 event = {};
      event.dwOfs = SimInput.keyEvents[i].code;
      // 0x80 marks a key press, 0 a release, the same convention as the immediate keyboard state.
      event.dwData = SimInput.keyEvents[i].down ? 0x80 : 0;
      // Sequence numbers start at 1 on each call.
      event.dwSequence = static_cast<DWORD>(i + 1);
      memset(out + i * objectSize, 0, objectSize);
      memcpy(out + i * objectSize, &event, sizeof(event));
    }
  }
  // Overflow is reported even on a peek, and the lost flag clears only once events are actually
  // removed.
  HRESULT result = SimInput.keyEventsLost ? DI_BUFFEROVERFLOW : DI_OK;
  if (!(flags & DIGDD_PEEK) && taken > 0) {
    // Example: with 5 queued events and a request for 3, events 4 and 5 move to the front and the
    // queue holds 2.
    memmove(SimInput.keyEvents, SimInput.keyEvents + taken,
            sizeof(SimKeyEvent) * static_cast<size_t>(SimInput.keyEventCount - taken));
    SimInput.keyEventCount -= taken;
    SimInput.keyEventsLost = 0;
  }
  *count = static_cast<DWORD>(taken);
  return result;
}

HRESULT SimDevice::SetProperty(REFGUID property, LPCDIPROPHEADER header) {
  if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  // DirectInput's predefined property identifiers are small integers cast to GUID references, so
  // comparing addresses picks them out without reading a GUID.
  const uintptr_t id = reinterpret_cast<uintptr_t>(&property);
  SimDeviceState& state = State();
  if (id == reinterpret_cast<uintptr_t>(&DIPROP_BUFFERSIZE)) {
    if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) {
      return DIERR_INVALIDPARAM;
    }
    if (state.acquired) return DIERR_ACQUIRED;
    // The size is only stored; any non-zero value enables GetDeviceData.
    state.bufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    return DI_OK;
  }
  const int isRange = id == reinterpret_cast<uintptr_t>(&DIPROP_RANGE);
  const int isZone = id == reinterpret_cast<uintptr_t>(&DIPROP_DEADZONE);
  const int isSaturation = id == reinterpret_cast<uintptr_t>(&DIPROP_SATURATION);
  SimPadRecord* pad = Pad();
  // Range, dead zone and saturation apply only to pads; the keyboard and mouse refuse them.
  if (!(isRange || isZone || isSaturation) || pad == nullptr) return DIERR_UNSUPPORTED;
  if (header->dwSize != (isRange ? sizeof(DIPROPRANGE) : sizeof(DIPROPDWORD)))
    return DIERR_INVALIDPARAM;
  // DIPH_DEVICE with dwObj 0 sets every SimAxis, including those the pad lacks.
  int first = 0, last = kSimAxes - 1;
  if (header->dwHow == DIPH_BYOFFSET) {
    if (!state.formatSet) return DIERR_NOTFOUND;
    // By offset the property reaches one axis, which the current data format must have placed at
    // dwObj.
    first = last = AxisAtOffset(header->dwObj);
    if (first < 0) return DIERR_NOTFOUND;
  } else if (header->dwHow != DIPH_DEVICE || header->dwObj != 0) {
    return DIERR_INVALIDPARAM;
  }
  if (isRange) {
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    // The range must be strictly increasing; e.g. lMin 100 with lMax 100 is refused.
    if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
    for (int axis = first; axis <= last; axis++) {
      pad->rangeMin[axis] = range->lMin;
      pad->rangeMax[axis] = range->lMax;
    }
    return DI_OK;
  }
  const DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
  // Dead zone and saturation are in 1/10000 of the travel, so 10000 is the most either may be.
  if (value > 10000) return DIERR_INVALIDPARAM;
  for (int axis = first; axis <= last; axis++)
    (isZone ? pad->deadZone : pad->saturation)[axis] = value;
  return DI_OK;
}

// The full structure is built first and only the caller's dwSize bytes of it are copied back, so
// the DX3 size receives the leading fields only.
HRESULT SimDevice::GetDeviceInfo(LPDIDEVICEINSTANCEA info) {
  if (info == nullptr || (info->dwSize != sizeof(DIDEVICEINSTANCEA) &&
                          info->dwSize != sizeof(DIDEVICEINSTANCE_DX3A))) {
    return DIERR_INVALIDPARAM;
  }
  const DWORD size = info->dwSize;
  DIDEVICEINSTANCEA full;
  if (device_ >= 0) {
    // Pads take their instance data from SimFillPadInstance, given the DirectInput version in use.
    SimFillPadInstance(device_, SimInput.directInputVersion, &full);
  } else {
    memset(&full, 0, sizeof(full));
    full.guidInstance = full.guidProduct =
        device_ == kSimKeyboard ? GUID_SysKeyboard : GUID_SysMouse;
    full.dwDevType = device_ == kSimKeyboard ? DIDEVTYPE_KEYBOARD : DIDEVTYPE_MOUSE;
    strcpy(full.tszInstanceName, device_ == kSimKeyboard ? "Keyboard" : "Mouse");
    strcpy(full.tszProductName, full.tszInstanceName);
  }
  memcpy(info, &full, size);
  info->dwSize = size;
  return DI_OK;
}

// A force-feedback effect of a simulated pad; it keeps its device alive, as DirectInput's do.
class SimEffect final : public IDirectInputEffect {
 public:
  // The device reference taken here is released with the effect, so device_ stays valid as long as
  // this object lives.
  SimEffect(SimDevice* device, int slot) : device_(device), slot_(slot) {
    device_->AddRef();
    SimInput.liveObjects++;
  }
  // The effect's state lives in the pad record at a fixed slot, shared with the rest of the
  // simulation.
  SimEffectRecord& Record() { return SimInput.pads[device_->PadIndex()].effects[slot_]; }

  HRESULT WINAPI QueryInterface(REFIID id, void** object) override {
    return SimQueryInterface(this, id, object, {&IID_IDirectInputEffect});
  }
  ULONG WINAPI AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG WINAPI Release() override {
    ULONG left = static_cast<ULONG>(InterlockedDecrement(&references_));
    if (left != 0) return left;
    // Releasing an effect unloads it from the device.
    Record().playing = 0;
    Record().live = 0;
    SimInput.liveObjects--;
    device_->Release();
    delete this;
    return 0;
  }
  HRESULT WINAPI Initialize(HINSTANCE, DWORD, REFGUID) override { return DI_OK; }
  HRESULT WINAPI GetEffectGuid(LPGUID guid) override {
    if (guid == nullptr) return E_POINTER;
    *guid = Record().type;
    return DI_OK;
  }
  HRESULT WINAPI GetParameters(LPDIEFFECT, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI SetParameters(LPCDIEFFECT effect, DWORD flags) override;
  // Starting and stopping need exclusive acquisition; each success is counted in the record.
  HRESULT WINAPI Start(DWORD, DWORD) override {
    if (!device_->AcquiredExclusively()) return DIERR_NOTEXCLUSIVEACQUIRED;
    Record().playing = 1;
    Record().starts++;
    return DI_OK;
  }
  HRESULT WINAPI Stop() override {
    if (!device_->AcquiredExclusively()) return DIERR_NOTEXCLUSIVEACQUIRED;
    Record().playing = 0;
    Record().stops++;
    return DI_OK;
  }
  HRESULT WINAPI GetEffectStatus(LPDWORD status) override {
    if (status == nullptr) return E_POINTER;
    *status = Record().playing ? DIEGES_PLAYING : 0;
    return DI_OK;
  }
  // Downloading does nothing beyond the acquisition check.
  HRESULT WINAPI Download() override {
    return device_->AcquiredExclusively() ? DI_OK : DIERR_NOTEXCLUSIVEACQUIRED;
  }
  // Unload stops the effect without any acquisition check.
  HRESULT WINAPI Unload() override {
    Record().playing = 0;
    return DI_OK;
  }
  HRESULT WINAPI Escape(LPDIEFFESCAPE) override { return E_NOTIMPL; }

 private:
  SimDevice* device_;
  int slot_;
  LONG references_ = 1;
};

// The five periodic types share the DIPERIODIC block.
int IsPeriodic(REFGUID type) {
  return IsEqualGUID(type, GUID_Sine) || IsEqualGUID(type, GUID_Square) ||
         IsEqualGUID(type, GUID_Triangle) || IsEqualGUID(type, GUID_SawtoothUp) ||
         IsEqualGUID(type, GUID_SawtoothDown);
}

// The size of the type-specific block of an effect type, 0 for a type the pads here lack.
DWORD TypeSpecificSize(REFGUID type) {
  if (IsPeriodic(type)) return sizeof(DIPERIODIC);
  if (IsEqualGUID(type, GUID_ConstantForce)) return sizeof(DICONSTANTFORCE);
  if (IsEqualGUID(type, GUID_RampForce)) return sizeof(DIRAMPFORCE);
  return 0;
}

// Takes the type-specific block and envelope of a checked effect into the record.
HRESULT TakeEffectParameters(SimEffectRecord* record, LPCDIEFFECT effect, DWORD flags) {
  // The block must be exactly the type's size; for a periodic effect magnitude and period are
  // stored, for a constant force the signed magnitude, each within DI_FFNOMINALMAX.
  if (flags & DIEP_TYPESPECIFICPARAMS) {
    const DWORD size = TypeSpecificSize(record->type);
    if (effect->cbTypeSpecificParams != size || effect->lpvTypeSpecificParams == nullptr)
      return DIERR_INVALIDPARAM;
    if (IsPeriodic(record->type)) {
      const auto* periodic = static_cast<const DIPERIODIC*>(effect->lpvTypeSpecificParams);
      if (periodic->dwMagnitude > DI_FFNOMINALMAX) return DIERR_INVALIDPARAM;
      record->magnitude = static_cast<LONG>(periodic->dwMagnitude);
      record->period = periodic->dwPeriod;
    } else if (IsEqualGUID(record->type, GUID_ConstantForce)) {
      const auto* constant = static_cast<const DICONSTANTFORCE*>(effect->lpvTypeSpecificParams);
      if (constant->lMagnitude < -DI_FFNOMINALMAX || constant->lMagnitude > DI_FFNOMINALMAX)
        return DIERR_INVALIDPARAM;
      record->magnitude = constant->lMagnitude;
    }
  }
  if (flags & DIEP_ENVELOPE) {
    // A null envelope turns the envelope off but leaves the previously stored envelope values in
    // place.
    record->hasEnvelope = effect->lpEnvelope != nullptr;
    if (effect->lpEnvelope != nullptr) {
      if (effect->lpEnvelope->dwSize != sizeof(DIENVELOPE)) return DIERR_INVALIDPARAM;
      record->envelope = *effect->lpEnvelope;
    }
  }
  if (flags & DIEP_DURATION) record->duration = effect->dwDuration;
  if (flags & DIEP_GAIN) {
    // Gain may run up to DI_FFNOMINALMAX.
    if (effect->dwGain > DI_FFNOMINALMAX) return DIERR_INVALIDPARAM;
    record->gain = effect->dwGain;
  }
  if (flags & DIEP_TRIGGERBUTTON) record->triggerButton = effect->dwTriggerButton;
  return DI_OK;
}

HRESULT SimEffect::SetParameters(LPCDIEFFECT effect, DWORD flags) {
  if (effect == nullptr || effect->dwSize != sizeof(DIEFFECT)) return DIERR_INVALIDPARAM;
  // Changes are made on a copy and committed only if every field passes, so a failing call leaves
  // the effect as it was.
  SimEffectRecord changed = Record();
  HRESULT result = TakeEffectParameters(&changed, effect, flags);
  if (FAILED(result)) return result;
  Record() = changed;
  // With DIEP_START the result is Start's, so a device not acquired exclusively reports
  // DIERR_NOTEXCLUSIVEACQUIRED even though the parameters were kept.
  if (flags & DIEP_START) return Start(1, 0);
  // A device not held exclusively keeps the parameters for its next download.
  return device_->AcquiredExclusively() ? DI_OK : DI_DOWNLOADSKIPPED;
}

// The axes and direction of a new effect: X and Y by their offsets in the data format set.
HRESULT CheckEffectAxes(SimDevice* device, LPCDIEFFECT effect) {
  // Exactly one direction system must be named; two together are refused.
  const DWORD directions = effect->dwFlags & (DIEFF_CARTESIAN | DIEFF_POLAR | DIEFF_SPHERICAL);
  if (directions != DIEFF_CARTESIAN && directions != DIEFF_POLAR && directions != DIEFF_SPHERICAL)
    return DIERR_INVALIDPARAM;
  if (!(effect->dwFlags & DIEFF_OBJECTOFFSETS)) return DIERR_UNSUPPORTED;
  // One or two axes are allowed, and polar directions need exactly two.
  if (effect->cAxes == 0 || effect->cAxes > 2 || effect->rgdwAxes == nullptr ||
      effect->rglDirection == nullptr) {
    return DIERR_INVALIDPARAM;
  }
  if (directions == DIEFF_POLAR && effect->cAxes != 2) return DIERR_INVALIDPARAM;
  for (DWORD i = 0; i < effect->cAxes; i++) {
    // Axes are named by data format offset, e.g. offset 0 for X and 4 for Y with the DIJOYSTATE
    // layout; any other axis, or an offset holding none, is refused.
    const int axis = device->AxisAtOffset(effect->rgdwAxes[i]);
    if (axis != kSimAxisX && axis != kSimAxisY) return DIERR_INVALIDPARAM;
  }
  return DI_OK;
}

HRESULT SimDevice::CreateEffect(REFGUID type, LPCDIEFFECT effect, LPDIRECTINPUTEFFECT* out,
                                LPUNKNOWN outer) {
  // The out pointer is cleared before any other check, so every failure leaves it null.
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  SimPadRecord* pad = Pad();
  if (pad == nullptr || !pad->forceFeedback) return DIERR_UNSUPPORTED;
  // Only the periodic, constant and ramp types are known; a pad can also be set to refuse constant
  // force.
  if (TypeSpecificSize(type) == 0) return DIERR_DEVICENOTREG;
  if (IsEqualGUID(type, GUID_ConstantForce) && pad->refuseConstantForce) return DIERR_DEVICENOTREG;
  if (pad->effectCount >= kSimMaxEffects) return DIERR_DEVICEFULL;
  // A data format is needed because effect axes are named by their offsets in it.
  if (!State().formatSet) return DIERR_INVALIDPARAM;
  SimEffectRecord record = {};
  record.type = type;
  // A null effect creates the effect with its type only and every other parameter zero.
  if (effect != nullptr) {
    if (effect->dwSize != sizeof(DIEFFECT)) return DIERR_INVALIDPARAM;
    HRESULT result = CheckEffectAxes(this, effect);
    if (FAILED(result)) return result;
    record.directionFlags = effect->dwFlags & (DIEFF_CARTESIAN | DIEFF_POLAR | DIEFF_SPHERICAL);
    record.axisCount = effect->cAxes;
    result = TakeEffectParameters(
        &record, effect,
        DIEP_TYPESPECIFICPARAMS | DIEP_ENVELOPE | DIEP_DURATION | DIEP_GAIN | DIEP_TRIGGERBUTTON);
    if (FAILED(result)) return result;
  }
  record.live = 1;
  // New effects always take the next slot, so slot numbers stay fixed for the life of each effect
  // object.
  const int slot = pad->effectCount++;
  pad->effects[slot] = record;
  *out = new SimEffect(this, slot);
  return DI_OK;
}

}  // namespace

// The returned device already holds one reference for the caller.
IDirectInputDevice8A* SimCreateDevice(int padIndex) { return new SimDevice(padIndex); }

}  // namespace LmLib
