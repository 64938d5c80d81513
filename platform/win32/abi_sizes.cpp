// The records this library shares with the platform, at the sizes a 32-bit Windows expects.
// mingw-w64's headers are the platform's headers here; a packing or type mistake in them, or in
// our own mirrors of them, would hand the system a record it reads wrongly, and nothing would
// say so until a player's machine misbehaved. The 32-bit product build fails instead.
#include <windows.h>
#include <d3d9.h>
#include <dinput.h>
#include <mmreg.h>
#include <mmsystem.h>
#include <msacm.h>
#include <dsound.h>

#if defined(__i386__)
// Direct3D 9
static_assert(sizeof(D3DPRESENT_PARAMETERS) == 56, "D3DPRESENT_PARAMETERS");
static_assert(sizeof(D3DCAPS9) == 304, "D3DCAPS9");
static_assert(sizeof(D3DSURFACE_DESC) == 32, "D3DSURFACE_DESC");
static_assert(sizeof(D3DLOCKED_RECT) == 8, "D3DLOCKED_RECT");
static_assert(sizeof(D3DDISPLAYMODE) == 16, "D3DDISPLAYMODE");
static_assert(sizeof(D3DVIEWPORT9) == 24, "D3DVIEWPORT9");
static_assert(sizeof(D3DVERTEXELEMENT9) == 8, "D3DVERTEXELEMENT9");
static_assert(sizeof(D3DADAPTER_IDENTIFIER9) == 1100, "D3DADAPTER_IDENTIFIER9");
// Wave formats, DirectSound and the audio compression manager
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX");
static_assert(sizeof(PCMWAVEFORMAT) == 16, "PCMWAVEFORMAT");
static_assert(sizeof(WAVEHDR) == 32, "WAVEHDR");
static_assert(sizeof(DSBUFFERDESC) == 36, "DSBUFFERDESC");
static_assert(sizeof(DSBCAPS) == 20, "DSBCAPS");
static_assert(sizeof(DSCAPS) == 96, "DSCAPS");
static_assert(sizeof(ACMSTREAMHEADER) == 84, "ACMSTREAMHEADER");
// DirectInput data formats and states
static_assert(sizeof(DIDATAFORMAT) == 24, "DIDATAFORMAT");
static_assert(sizeof(DIOBJECTDATAFORMAT) == 16, "DIOBJECTDATAFORMAT");
static_assert(sizeof(DIDEVICEOBJECTDATA) == 20, "DIDEVICEOBJECTDATA");
static_assert(sizeof(DIJOYSTATE) == 80, "DIJOYSTATE");
static_assert(sizeof(DIJOYSTATE2) == 272, "DIJOYSTATE2");
static_assert(sizeof(DIMOUSESTATE2) == 20, "DIMOUSESTATE2");
static_assert(sizeof(DIPROPRANGE) == 24, "DIPROPRANGE");
// Files, bitmaps and fonts
static_assert(sizeof(WIN32_FIND_DATAA) == 320, "WIN32_FIND_DATAA");
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52, "BY_HANDLE_FILE_INFORMATION");
static_assert(sizeof(FILETIME) == 8, "FILETIME");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER");
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA");
static_assert(sizeof(TEXTMETRICA) == 56, "TEXTMETRICA");
static_assert(sizeof(GLYPHMETRICS) == 20, "GLYPHMETRICS");
#endif
