// The input method's candidates drawn by the library, since the system's own candidate window
// stays hidden: a box under the composition with one page of candidates, each after its number
// 1-9 (the keys that pick it), the selected one on a highlight, and where there are more pages,
// the selected candidate's place in the whole list.
#include <cstdio>

#include "LmLib.h"
#include "textinput/ime_candidates.h"
#include "textinput/ime_state.h"
#include "textinput/text_run.h"

namespace LmLib {

namespace {

constexpr int kPad = 2;
constexpr int kNoRight = 0x7FFFFFFF;

int Color(int slot) { return ImeState.displayColors[slot]; }

int Width(const char* text, int count, int font) {
  const int width = TextWidthWithFont(text, count, font);
  return width > 0 ? width : 0;
}

}  // namespace

void DrawCandidateList(int x, int y, int font) {
  const void* list = ImeState.candidateList;
  const int size = ImeState.candidateListSize;
  const CandidateViewRecord view = ViewCandidates(list, size);
  if (view.count == 0) return;
  const int first = view.pageStart;
  const int end = first + view.pageSize < view.count ? first + view.pageSize : view.count;
  const int height = FontLineHeight(font);
  const int labelWidth = Width("9 ", -1, font);
  int boxWidth = 0;
  for (int i = first; i < end; ++i) {
    int length = 0;
    const char* text = CandidateText(list, size, i, &length);
    const int width = labelWidth + Width(text, length, font);
    if (width > boxWidth) boxWidth = width;
  }
  const bool paged = view.count > view.pageSize;
  char place[32];
  std::snprintf(place, sizeof place, "%d/%d", view.selection + 1, view.count);
  if (paged && Width(place, -1, font) > boxWidth) boxWidth = Width(place, -1, font);
  boxWidth += 2 * kPad;
  const int rows = end - first + (paged ? 1 : 0);
  DrawFilledBox(x, y, x + boxWidth, y + rows * height + 2 * kPad, Color(12));
  DrawBox(x, y, x + boxWidth, y + rows * height + 2 * kPad, Color(15), 0);
  int rowY = y + kPad;
  for (int i = first; i < end; ++i, rowY += height) {
    const bool selected = i == view.selection;
    if (selected) DrawFilledBox(x + 1, rowY, x + boxWidth - 1, rowY + height, Color(7));
    const char label[2] = {static_cast<char>('1' + (i - first)), '\0'};
    DrawTextWithFont(x + kPad, rowY, label, selected ? Color(8) : Color(4), font, Color(9));
    int length = 0;
    const char* text = CandidateText(list, size, i, &length);
    DrawTextRun(x + kPad + labelWidth, rowY, text, 0, length, selected ? Color(8) : Color(1),
                Color(9), font, kNoRight);
  }
  if (paged) DrawTextWithFont(x + kPad, rowY, place, Color(15), font, Color(9));
}

}  // namespace LmLib
