// Frame pacing. A program that draws faster than the device can show would otherwise queue
// frames until the driver's own latency limit, and drivers enforce that limit by spinning in
// Present, which takes a processor away from the rendering itself (on a two-core machine with a
// software rasteriser, half of the machine). An event query issued after each present lets the
// next present wait, asleep, until the previous frame is done: the program prepares frame N while
// the device draws frame N - 1, and never more than one frame is queued.
#include "graphics/frame_pacing.h"

#include "graphics/device/device_ops.h"

namespace LmLib {

namespace {
// A device that stops answering must not stop the program: past this the present goes ahead.
constexpr int64_t kLongestWait = 1000000;
}  // namespace

void WaitForQueuedFrame() {
  DevQuery* query = DeviceState.frameQuery;
  if (!query || !DeviceState.frameQueryIssued) return;
  DeviceState.frameQueryIssued = 0;
  int64_t start = DevMicroseconds();
  // Anything but "pending" ends the wait: done, or a failure such as a lost device, which the
  // present reports.
  while (DevQueryGetDataFlush(query) == kDevPending) {
    if (DevMicroseconds() - start > kLongestWait) return;
    DevSleep(1);
  }
}

void MarkFrameQueued() {
  if (!DeviceState.device) return;
  if (!DeviceState.frameQuery) {
    if (DeviceState.frameQueryUnavailable) return;
    if (!DevSucceeded(DevCreateEventQuery(&DeviceState.frameQuery)) || !DeviceState.frameQuery) {
      DeviceState.frameQuery = nullptr;
      DeviceState.frameQueryUnavailable = 1;
      return;
    }
  }
  DeviceState.frameQueryIssued = DevSucceeded(DevQueryIssueEnd(DeviceState.frameQuery)) ? 1 : 0;
}

void ReleaseFrameQuery() {
  DevReleaseAndClear(DeviceState.frameQuery);
  DeviceState.frameQueryIssued = 0;
  DeviceState.frameQueryUnavailable = 0;
}

}  // namespace LmLib
