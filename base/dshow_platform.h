#pragma once
// The media-framework headers for the library's own filters. dshow.h pulls in windowsx.h, whose
// macros (DeleteFont and the like) would rename the library's functions of the same names.
#include <windows.h>
#include <dshow.h>

#undef DeleteFont
