// What the program sees of the log besides Log.txt: each complete line, in UTF-8, handed to the
// log callback, and the last line that reports a failure, kept for GetLastErrorText.
#include "core/log_lines.h"

#include <cstring>

#include "platform/lock.h"
#include "platform/text.h"

namespace LmLib {

namespace {

constexpr size_t kLineRoom = 1024;  // CP932 bytes of one line; the rest of a longer one is cut
constexpr size_t kUtf8Room = 3 * kLineRoom / 2 + 4;  // a CP932 character grows to 3 bytes at most

struct LogLinesRecord {
  PlatformLock lock;
  char line[kLineRoom];  // the line being written, pieces joined
  size_t length;
  char lastError[kUtf8Room];
  char lastErrorCopy[kUtf8Room];  // what GetLastErrorText hands out, stable while others log
  void (*callback)(const char* utf8Line, void* user);
  void* callbackUser;
};
LogLinesRecord LogLines;

// The library's failure lines all carry one of these words (CP932 at run time): failed, error,
// cannot, could not open, not found, invalid, abnormal, unsupported, not enough, limit reached,
// damaged. Reports of what a machine lacks ("not usable", "none found" during start-up's format
// survey) are reports, not failures of a call, and start-up clears what they leave.
const char* const kFailureMarkers[] = {
    "失敗",   "エラー",     "できません", "出来ません", "開けません",       "見つかりません",
    "不正",   "異常",       "サポート外", "非対応",     "対応していません", "足りません",
    "不足",   "上限",       "限界を超え", "破損",       "fatal:",           "Could not",
    "無効な", "ありません",
};

void EnsureLock() {
  // The first line is written by start-up on the main thread, before any other thread exists.
  if (!LogLines.lock.ready) PlatformLockInit(&LogLines.lock);
}

// Hands one complete line on: to the callback, and to the last failure when it is one.
void FinishLine(const char* cp932, size_t length) {
  char utf8[kUtf8Room];
  PlatformCp932ToUtf8(cp932, length, utf8, sizeof utf8);
  if (IsFailureLine(cp932)) {
    PlatformLockEnter(&LogLines.lock);
    strcpy(LogLines.lastError, utf8);
    LastErrorSet = 1;
    PlatformLockLeave(&LogLines.lock);
  }
  void (*callback)(const char*, void*) = LogLines.callback;
  if (callback) callback(utf8, LogLines.callbackUser);
}

}  // namespace

int LastErrorSet = 0;

bool IsFailureLine(const char* cp932Line) {
  for (const char* marker : kFailureMarkers)
    if (strstr(cp932Line, marker) != nullptr) return true;
  return false;
}

void LogLinesTake(const char* text, size_t length) {
  EnsureLock();
  // Lines are joined under the lock but handed on outside it, so a callback that takes a lock of
  // its own cannot deadlock against another thread's logging.
  for (size_t i = 0; i < length; ++i) {
    char finished[kLineRoom];
    size_t finishedLength = 0;
    bool done = false;
    PlatformLockEnter(&LogLines.lock);
    for (; i < length; ++i) {
      const char c = text[i];
      if (c == '\n') {
        memcpy(finished, LogLines.line, LogLines.length);
        finishedLength = LogLines.length;
        finished[finishedLength] = '\0';
        LogLines.length = 0;
        done = true;
        break;
      }
      if (c != '\r' && LogLines.length < kLineRoom - 1) LogLines.line[LogLines.length++] = c;
    }
    PlatformLockLeave(&LogLines.lock);
    if (done) FinishLine(finished, finishedLength);
  }
}

const char* GetLastErrorText() {
  EnsureLock();
  PlatformLockEnter(&LogLines.lock);
  if (LastErrorSet)
    strcpy(LogLines.lastErrorCopy, LogLines.lastError);
  else
    LogLines.lastErrorCopy[0] = '\0';
  PlatformLockLeave(&LogLines.lock);
  return LogLines.lastErrorCopy;
}

int SetLogCallback(void (*callback)(const char* utf8Line, void* user), void* user) {
  EnsureLock();
  PlatformLockEnter(&LogLines.lock);
  LogLines.callback = nullptr;
  LogLines.callbackUser = user;
  LogLines.callback = callback;
  PlatformLockLeave(&LogLines.lock);
  return 0;
}

}  // namespace LmLib
