#pragma once
// Drawing pieces of typed text (Windows build): the field, its composition and the input
// method's candidates all draw runs of CP932 text that need not be zero-terminated where they end.

namespace LmLib {

// Draws text[from, to) at (x, y) in colour (edged fonts: edgeColor) and returns the x after it;
// stops early once x passes right, where nothing more would be seen.
int DrawTextRun(int x, int y, const char* text, int from, int to, int color, int edgeColor,
                int font, int right);
// The candidate list under the composition, its top-left at (x, y): a page of up to 9, each
// with its number, the selected one highlighted. Nothing without candidates.
void DrawCandidateList(int x, int y, int font);

}  // namespace LmLib
