// Pad vibration timing and the effect state that follows it, against stand-in effect objects
// (no force-feedback pad exists here). Only the effects are called by these operations; the
// device pointer merely marks the pad as present.
#include <gtest/gtest.h>

#include "input/input.h"
#include "input/input_state.h"
#include "window/window.h"

using namespace LmLib;

namespace {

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

class PadVibration : public ::testing::Test {
 protected:
  FakeEffect constant, periodic;
  int deviceMark = 0;
  void SetUp() override {
    ASSERT_FALSE(InputStarted());
    InputState.DirectInput = &deviceMark;  // any object but "none" or "without DirectInput"
    InputState.PadCount = 1;
    PadRecord& pad = InputState.Pads[0];
    pad.Device = reinterpret_cast<InputDevice*>(&deviceMark);
    pad.ConstantEffect = &constant;
    pad.PeriodicEffect = &periodic;
    pad.Vibration.Power = 10000;
    WindowState.WindowActive = 1;
  }
  void TearDown() override {
    InputState.Pads[0] = PadRecord{};
    InputState.PadCount = 0;
    InputState.DirectInput = nullptr;
  }
  PadVibrationState& Vibration() { return InputState.Pads[0].Vibration; }
};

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
  EXPECT_EQ(Vibration().Power, 10000);
}

TEST_F(PadVibration, WeakVibrationRunsOnlyTheConstantForce) {
  ASSERT_EQ(StartPadVibration(1, 5000, -1), 0);
  EXPECT_EQ(constant.playing, 1);
  EXPECT_EQ(periodic.playing, 0);
  EXPECT_EQ(StartPadVibration(2, 5000, -1), -1);
  EXPECT_EQ(StartPadVibration(0, 5000, -1), -1);
}

TEST_F(PadVibration, EndsWhenItsLengthHasPassed) {
  ASSERT_EQ(StartPadVibration(1, 9000, 100), 0);
  Vibration().LastTick -= 60;
  ProcessPadVibration();
  EXPECT_EQ(Vibration().Playing, 1);
  EXPECT_GE(Vibration().ElapsedMs, 60);
  Vibration().LastTick -= 60;
  ProcessPadVibration();
  EXPECT_EQ(Vibration().Playing, 0);
  EXPECT_EQ(Vibration().Power, 10000);
  EXPECT_EQ(constant.playing, 0);
  EXPECT_EQ(periodic.playing, 0);
}

TEST_F(PadVibration, ClockGoingBackwardsRestartsFromNow) {
  ASSERT_EQ(StartPadVibration(1, 9000, 100), 0);
  Vibration().LastTick += 100000;
  ProcessPadVibration();
  EXPECT_EQ(Vibration().Playing, 1);
  EXPECT_LT(Vibration().ElapsedMs, 50);
  EXPECT_LE(Vibration().LastTick, InputClock());
}

TEST_F(PadVibration, UnlimitedVibrationNeverEndsByItself) {
  ASSERT_EQ(StartPadVibration(1, 9000, -1), 0);
  Vibration().LastTick -= 100000;
  ProcessPadVibration();
  EXPECT_EQ(Vibration().Playing, 1);
}

TEST_F(PadVibration, InactiveWindowStopsEffectsAndActivationResumesThem) {
  ASSERT_EQ(StartPadVibration(1, 9000, -1), 0);
  WindowState.WindowActive = 0;
  RefreshEffectState();
  EXPECT_EQ(constant.playing, 0);
  EXPECT_EQ(periodic.playing, 0);
  EXPECT_EQ(Vibration().Playing, 1);
  WindowState.WindowActive = 1;
  RefreshEffectState();
  EXPECT_EQ(constant.playing, 1);
  EXPECT_EQ(periodic.playing, 1);
}

TEST_F(PadVibration, NothingHappensWithoutDirectInput) {
  InputState.DirectInput = NoDirectInputObject;
  EXPECT_EQ(StartPadVibration(1, 9000, -1), -1);
  EXPECT_EQ(ProcessPadVibration(), 0);
  EXPECT_EQ(constant.starts, 0);
}

}  // namespace
