#pragma once
// Keeps at most one presented frame queued in the driver, waiting by sleeping.

namespace LmLib {

// Before a present: waits, 1 ms at a time, until the frame presented last has been drawn.
void WaitForQueuedFrame();
// After a present: marks the end of the frame with an event query.
void MarkFrameQueued();
// With the device: releases the query and forgets its state.
void ReleaseFrameQuery();

}  // namespace LmLib
