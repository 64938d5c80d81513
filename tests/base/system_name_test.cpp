/*
 * Tests BuildSystemName, which turns a platform id, a major and minor version and a service-pack
 * text into a name and a system code. Known versions give a fixed name and code. Unknown ones give
 * the plain name and leave the caller's code untouched. A short buffer gets a truncated,
 * terminated name.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/system_facts.h"

using namespace LmLib;

TEST(SystemName, TableOfNamesAndCodes) {
  struct Case {
    int platform, major, minor;
    const char* servicePack;
    const char* name;
    int code;
  };
  // The service-pack text must match exactly: "C" adds OSR2 but " C" does not, and "A" turns
  // Windows98 into Windows98SE.
  const Case cases[] = {
      {kPlatformWin32s, 3, 10, "", "Windows3.1", 0},
      {kPlatformWin9x, 4, 0, "", "Windows95", 1},
      {kPlatformWin9x, 4, 0, "C", "Windows95OSR2", 1},
      {kPlatformWin9x, 4, 0, " C", "Windows95", 1},
      {kPlatformWin9x, 4, 10, "", "Windows98", 2},
      {kPlatformWin9x, 4, 10, "A", "Windows98SE", 2},
      {kPlatformWin9x, 4, 90, "", "WindowsMe", 3},
      {kPlatformWinNT, 3, 51, "", "WindowsNT 3.51", 0x104},
      {kPlatformWinNT, 4, 0, "Service Pack 6", "Windows4.0", 0x105},
      {kPlatformWinNT, 5, 0, "", "Windows2000", 0x106},
      {kPlatformWinNT, 5, 1, "Service Pack 3", "WindowsXP", 0x107},
      {kPlatformWinNT, 6, 0, "", "WindowsVista", 0x108},
      {kPlatformWinNT, 6, 1, "Service Pack 1", "Windows7", 0x109},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char name[64];
    int code = -7;
    BuildSystemName(c.platform, c.major, c.minor, c.servicePack, name, sizeof name, &code);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(code, c.code);
  }
}

TEST(SystemName, UnknownVersionsKeepTheCodeAndPlainName) {
  struct Case {
    int platform, major, minor;
  };
  const Case cases[] = {
      {kPlatformWinNT, 6, 2}, {kPlatformWinNT, 10, 0}, {kPlatformWin9x, 4, 50}, {3, 1, 0}};
  for (const Case& c : cases) {
    char name[64];
    // Preset to a known code, so the test sees that unknown versions leave the code as it was
    // passed in.
    int code = 0x109;
    BuildSystemName(c.platform, c.major, c.minor, nullptr, name, sizeof name, &code);
    EXPECT_STREQ(name, "Windows");
    EXPECT_EQ(code, 0x109);
  }
}

TEST(SystemName, SmallBufferStaysTerminated) {
  // The buffer starts with no terminator; "Wind" shows that four characters plus the terminator
  // fill the five bytes, and the code is still set.
  char name[5] = {'x', 'x', 'x', 'x', 'x'};
  int code = 0;
  BuildSystemName(kPlatformWinNT, 5, 1, "", name, sizeof name, &code);
  EXPECT_EQ(std::string(name), "Wind");
  EXPECT_EQ(code, 0x107);
}
