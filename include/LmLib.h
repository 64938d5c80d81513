#pragma once
// LmLib: the public interface an application includes.

namespace LmLib {

// The screen: size, colour bits and refresh rate; before InitLibrary it sets the start-up mode.
int SetScreenMode(int width, int height, int colourBits, int refreshRate);

// Start-up and shut-down.
int InitLibrary();
int EndLibrary();

// One pass of message processing per frame; -1 once the program should end.
int PumpMessages();
// Waits until every key is released and then until one is pressed.
int WaitForKey();

}  // namespace LmLib
