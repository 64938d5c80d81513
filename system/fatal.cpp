// The start-up sequence's part of the fatal exit: shut down whatever was started.
#include "base/lifecycle.h"
#include "system/library.h"

namespace LmLib {

namespace {

void ShutDownForFatal() {
  if (LibraryInitialised || LibraryStarting) ShutDownSequence();
}

}  // namespace

void InstallLifecycleHooks() { LifecycleHooks.shutDownForFatal = ShutDownForFatal; }

}  // namespace LmLib
