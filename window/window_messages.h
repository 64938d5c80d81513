#pragma once
// Message handlers of the window procedure that need more than a few lines.
#include <windows.h>

namespace LmLib {

LRESULT OnPaint(HWND window);
void OnDisplayChange();
void OnDropFiles(HANDLE drop);
// Stretches InactivePicture over the client area.
void PaintInactivePicture(HWND window, HDC dc);

}  // namespace LmLib
