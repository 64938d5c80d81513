#pragma once
// Runs the graphics start-up against the simulated device, with the log captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/device/device_ops.h"
#include "graphics/device/device_sim.h"
#include "graphics/device_formats.h"
#include "graphics/device_start.h"
#include "graphics/graphics_settings.h"
#include "graphics/screen_mode.h"
#include "graphics/software_screen.h"
#include "graphics/system_link.h"
#include "base/system_facts.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_answers.h"

namespace lmtest {

class GraphicsSim : public testing::Test {
 protected:
  void SetUp() override {
    static bool logStarted = false;
    if (!logStarted) {
      StartCapturedLog();
      logStarted = true;
    }
    LmLib::UseSimulatedDevice();
    LmLib::SimDeviceReset();
    LmLib::ScreenSettings = {};
    LmLib::GraphicsHooks = {};
    LmLib::DeviceState = {};
    LmLib::DeviceFormats = {};
    LmLib::DeviceCaps = {};
    LmLib::FreeDisplayModeList();
    LmLib::Direct3DActive = 0;
    LmLib::GraphicsStarted = 0;
    LmLib::WindowModeFlag = 1;
    LmLib::LibraryInitialised = 0;
    LmLib::LibraryStarting = 0;
    InstallWindowAnswers();
#if defined(LM_HOST)
    LmLib::SystemFacts.systemCode = LmLib::kSystemVista;
#endif
    mark_ = ReadCapturedLog().size();
  }
  void TearDown() override {
    LmLib::TerminateGraphics();
    LmLib::FreeDisplayModeList();
    EXPECT_EQ(LmLib::SimDevice.liveObjects, 0) << "platform objects left alive";
    LmLib::UseRealDevice();
  }
  // What the library logged since the test began (or since the last Mark).
  std::string NewLog() { return ReadCapturedLog().substr(mark_); }
  void Mark() { mark_ = ReadCapturedLog().size(); }
  std::vector<std::string> NewLines() {
    std::vector<std::string> lines;
    std::string text = NewLog();
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
  }
  bool Logged(const std::string& line) {
    // Indentation (tabs) is not part of the comparison.
    for (const std::string& l : NewLines())
      if (l.substr(l.find_first_not_of('\t') == std::string::npos
                       ? l.size()
                       : l.find_first_not_of('\t')) == line)
        return true;
    return false;
  }
  // The recorded calls of the given kinds, in order, as names.
  std::vector<std::string> CallsOf(std::initializer_list<LmLib::DevCallId> ids) {
    std::vector<std::string> names;
    for (int i = 0; i < LmLib::SimDevice.callCount; i++)
      for (LmLib::DevCallId id : ids)
        if (LmLib::SimDevice.calls[i].id == id) names.push_back(LmLib::DeviceCallName(id));
    return names;
  }
  // A started library, as SetScreenMode sees it after InitLibrary.
  void StartAsLibrary() {
    ASSERT_EQ(LmLib::InitializeGraphics(), 0);
    LmLib::LibraryInitialised = 1;
  }

 private:
  size_t mark_ = 0;
};

}  // namespace lmtest
