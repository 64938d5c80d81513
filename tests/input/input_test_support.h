#pragma once
// Shared pieces of the input tests: a plain main window that stands in for the library's, the
// log read back as lines, and the link to the driver script that presses keys through xdotool.
#include <windows.h>

#include <string>
#include <vector>

namespace InputTest {

constexpr const char* kWindowTitle = "LmInputTest";

// Loads the platform table and creates the test window once per process; the window procedure
// does what the library's must: activation -> ReacquireDevices/RefreshEffectState, message 1135
// -> SetF10Flag.
void PrepareProcess();
HWND MainWindow();
// A second window of the process, used to take the activation away from the main one.
HWND OtherWindow();

// Settings back to their defaults; input ended.
void ResetInput();

// Log.txt restarted / read back as lines without the time prefix (tabs kept, CR LF removed).
void RestartLog();
std::vector<std::string> LogLines();
// The lines from the first one equal to `first` on (empty when it is absent).
std::vector<std::string> LogLinesFrom(const std::string& first);

// Pumps messages for about `ms` milliseconds.
void PumpFor(int ms);

// Asks the driver script for a sequence of actions ("focus; down z; sleep 0.1; up z");
// "async " in front returns at once while the driver carries them out. False when no driver
// answered within 10 s.
bool Drive(const std::string& actions);

// WaitForKey's loop (release everything, then wait for a press) with a time limit; returns the
// last CheckAnyKey(7) result, or 0 on time-out. *elapsedMs gets the time spent.
int WaitForKeyWithin(int limitMs, int* elapsedMs = nullptr);

}  // namespace InputTest
