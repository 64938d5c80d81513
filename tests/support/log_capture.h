#pragma once
// Lets a test read back what the library wrote to Log.txt: the log goes to the test's own
// folder, with a counting clock and no time prefix so lines compare as plain text.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"

namespace lmtest {

inline uint32_t CountingClock() {
  static uint32_t now = 0;
  return ++now;
}

inline void StartCapturedLog() {
  std::strcpy(LmLib::LogFolder, ".");
  LmLib::LogTimePrefixOff = 1;
  LmLib::LogTimeSource = CountingClock;
  LmLib::LogStart();
}

inline void StopCapturedLog() { LmLib::LogTimeSource = nullptr; }

inline std::string ReadCapturedLog() {
  std::ifstream in("Log.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The log's lines with their CR LF removed.
inline std::vector<std::string> CapturedLines() {
  std::vector<std::string> lines;
  std::string text = ReadCapturedLog();
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The log's lines with the time prefix ("123:" before the text) removed as well.
inline std::vector<std::string> CapturedLinesWithoutTime() {
  std::vector<std::string> lines = CapturedLines();
  for (std::string& line : lines) {
    size_t colon = line.find(':');
    bool timed =
        colon != std::string::npos && colon > 0 && line.find_first_not_of("0123456789-") == colon;
    if (timed) line = line.substr(colon + 1);
  }
  return lines;
}

}  // namespace lmtest
