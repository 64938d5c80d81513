/*
 * Starts and ends COM for the calling thread once each. comStarted makes a repeated start, or an
 * end without a start, return -1. Flags 0 ask for the multithreaded apartment.
 */
#include "base/com.h"

#include "core/log.h"
#include "base/platform_apis.h"

namespace LmLib {

static int comStarted = 0;

int StartCom() {
  if (comStarted) return -1;
  LogAdd("ＣＯＭの初期化... ");
  HRESULT result = PlatformApis.CoInitializeEx ? PlatformApis.CoInitializeEx(nullptr, 0) : E_FAIL;
  if (FAILED(result)) {
    LogAdd("ＣＯＭの初期化に失敗しました\n");
    return -1;
  }
  LogAdd("成功しました\n");
  comStarted = 1;
  return 0;
}

int EndCom() {
  if (!comStarted) return -1;
  if (PlatformApis.CoUninitialize) PlatformApis.CoUninitialize();
  LogAdd("ＣＯＭを終了... 完了\n");
  comStarted = 0;
  return 0;
}

}  // namespace LmLib
