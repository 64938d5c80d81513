#pragma once
// The bodies of start-up and shut-down, run with the library lock held (or by FatalError).

namespace LmLib {

int InitLibraryBody();
int EndLibraryBody();
// The shut-down steps themselves, also run after a failed start-up and by FatalError.
int ShutDownSequence();
// Fills LifecycleHooks (base/lifecycle.h): a fatal error shuts the library down first.
void InstallLifecycleHooks();

}  // namespace LmLib
