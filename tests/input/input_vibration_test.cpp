// Pad vibration timing and the effect state that follows it, against stand-in effect objects
// (no force-feedback pad exists here). Only the effects are called by these operations; the
// device pointer merely marks the pad as present.
#include <gtest/gtest.h>

#include "input/input.h"
#include "input/input_state.h"
#include "window/window.h"

using namespace LmLib;

namespace {

// Effect object that only records calls. Start and Stop set and clear playing and are counted.
// Magnitude keeps the lMagnitude of the last SetParameters that carried type-specific parameters,
// or -1 if none did. AddRef and Release free nothing because the objects live in the fixture.
class FakeEffect : public IDirectInputEffect {
 public:
  int playing = 0, starts = 0, stops = 0;
  LONG magnitude = -1;
  HRESULT WINAPI QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return 1; }
  ULONG WINAPI Release() override { return 1; }
  HRESULT WINAPI Initialize(HINSTANCE, DWORD, REFGUID) override { return DI_OK; }
  HRESULT WINAPI GetEffectGuid(LPGUID) override { return DI_OK; }
  HRESULT WINAPI GetParameters(LPDIEFFECT, DWORD) override { return DI_OK; }
  HRESULT WINAPI SetParameters(LPCDIEFFECT effect, DWORD flags) override {
    if ((flags & DIEP_TYPESPECIFICPARAMS) && effect->lpvTypeSpecificParams != nullptr) {
      magnitude = static_cast<const DICONSTANTFORCE*>(effect->lpvTypeSpecificParams)->lMagnitude;
    }
    return DI_OK;
  }
  HRESULT WINAPI Start(DWORD, DWORD) override {
    playing = 1;
    starts++;
    return DI_OK;
  }
  HRESULT WINAPI Stop() override {
    playing = 0;
    stops++;
    return DI_OK;
  }
  HRESULT WINAPI GetEffectStatus(LPDWORD) override { return DI_OK; }
  HRESULT WINAPI Download() override { return DI_OK; }
  HRESULT WINAPI Unload() override { return DI_OK; }
  HRESULT WINAPI Escape(LPDIEFFESCAPE) override { return DI_OK; }
};

// Builds a one-pad state by hand with input not started. TearDown clears the pad record and
// pointers so InputState never points into a destroyed fixture.
class PadVibration : public ::testing::Test {
 protected:
  FakeEffect constant, periodic;
  int deviceMark = 0;
  void SetUp() override {
    ASSERT_FALSE(InputStarted());
    InputState.directInput = &deviceMark;  // any object but "none" or "without DirectInput"
    InputState.padCount = 1;
    PadRecord& pad = InputState.pads[0];
    pad.device = reinterpret_cast<InputDevice*>(&deviceMark);
    pad.constantEffect = &constant;
    pad.periodicEffect = &periodic;
    // 10000 is the power the tests expect to find again after a stop or an end.
    pad.vibration.power = 10000;
    WindowState.windowActive = 1;
  }
  void TearDown() override {
    InputState.pads[0] = PadRecord{};
    InputState.padCount = 0;
    InputState.directInput = nullptr;
  }
  PadVibrationState& Vibration() { return InputState.pads[0].vibration; }
};

// At 8000 both effects run, with the constant force at magnitude 8000. Stopping halts both and
// restores power to 10000.
TEST_F(PadVibration, StrongVibrationRunsBothEffects) {
  ASSERT_EQ(StartPadVibration(1, 8000, -1), 0);
  EXPECT_EQ(constant.playing, 1);
  EXPECT_EQ(periodic.playing, 1);
  EXPECT_EQ(constant.magnitude, 8000);
  // Refreshing again does not restart what already runs.
  RefreshEffectState();
  EXPECT_EQ(constant.starts, 1);
  EXPECT_EQ(StopPadVibration(1), 0);
  EXPECT_EQ(constant.playing, 0);
  EXPECT_EQ(periodic.playing, 0);
  EXPECT_EQ(Vibration().power, 10000);
}

// At 5000 only the constant force runs. Pad numbers 2 and 0 are refused since only pad 1 exists.
TEST_F(PadVibration, WeakVibrationRunsOnlyTheConstantForce) {
  ASSERT_EQ(StartPadVibration(1, 5000, -1), 0);
  EXPECT_EQ(constant.playing, 1);
  EXPECT_EQ(periodic.playing, 0);
  EXPECT_EQ(StartPadVibration(2, 5000, -1), -1);
  EXPECT_EQ(StartPadVibration(0, 5000, -1), -1);
}

TEST_F(PadVibration, EndsWhenItsLengthHasPassed) {
  ASSERT_EQ(StartPadVibration(1, 9000, 100), 0);
  // Moving lastTick back by 60 simulates 60 ms passing. With a 100 ms length the vibration still
  // plays after 60 ms and ends after 120 ms in total.
  Vibration().lastTick -= 60;
  ProcessPadVibration();
  EXPECT_EQ(Vibration().playing, 1);
  EXPECT_GE(Vibration().elapsedMs, 60);
  Vibration().lastTick -= 60;
  ProcessPadVibration();
  EXPECT_EQ(Vibration().playing, 0);
  EXPECT_EQ(Vibration().power, 10000);
  EXPECT_EQ(constant.playing, 0);
  EXPECT_EQ(periodic.playing, 0);
}

TEST_F(PadVibration, ClockGoingBackwardsRestartsFromNow) {
  ASSERT_EQ(StartPadVibration(1, 9000, 100), 0);
  // A lastTick in the future makes elapsed time restart near 0, with lastTick set no later than
  // InputClock.
  Vibration().lastTick += 100000;
  ProcessPadVibration();
  EXPECT_EQ(Vibration().playing, 1);
  EXPECT_LT(Vibration().elapsedMs, 50);
  EXPECT_LE(Vibration().lastTick, InputClock());
}

TEST_F(PadVibration, UnlimitedVibrationNeverEndsByItself) {
  // A length of -1 never ends, however much time passes.
  ASSERT_EQ(StartPadVibration(1, 9000, -1), 0);
  Vibration().lastTick -= 100000;
  ProcessPadVibration();
  EXPECT_EQ(Vibration().playing, 1);
}

TEST_F(PadVibration, InactiveWindowStopsEffectsAndActivationResumesThem) {
  ASSERT_EQ(StartPadVibration(1, 9000, -1), 0);
  // An inactive window stops both effects while the vibration state stays playing; activation
  // starts them again.
  WindowState.windowActive = 0;
  RefreshEffectState();
  EXPECT_EQ(constant.playing, 0);
  EXPECT_EQ(periodic.playing, 0);
  EXPECT_EQ(Vibration().playing, 1);
  WindowState.windowActive = 1;
  RefreshEffectState();
  EXPECT_EQ(constant.playing, 1);
  EXPECT_EQ(periodic.playing, 1);
}

TEST_F(PadVibration, NothingHappensWithoutDirectInput) {
  // With NoDirectInputObject, starting is refused, processing still returns 0 and no effect is
  // started.
  InputState.directInput = NoDirectInputObject;
  EXPECT_EQ(StartPadVibration(1, 9000, -1), -1);
  EXPECT_EQ(ProcessPadVibration(), 0);
  EXPECT_EQ(constant.starts, 0);
}

}  // namespace
