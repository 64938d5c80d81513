#pragma once
// LmLib: the public interface an application includes.

namespace LmLib {

// Start-up and shut-down.
int InitLibrary();
int EndLibrary();

// One pass of message processing per frame; -1 once the program should end.
int PumpMessages();
// Waits until every key is released and then until one is pressed.
int WaitForKey();

}  // namespace LmLib
