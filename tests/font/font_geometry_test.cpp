// The sizing rules of fonts and the edge patterns, as a table of the cases that matter.
#include <gtest/gtest.h>

#include <string>

#include "font/font_record.h"

using namespace LmLib;

namespace {

TEST(FontGeometry, HeightIsMadeAgainTallerByTheLeading) {
  struct Case {
    int size, internal, external, tmHeight, expected;
  } cases[] = {
      {16, 2, 0, 16, 18},   // 16 / (1 - 2/16) = 18.28
      {16, 0, 0, 16, 16},   // no leading: kept
      {16, -1, 0, 16, 16},  // a negative leading is no leading
      {24, 3, 1, 24, 28},   // 24 / (1 - 4/24) = 28.8
      {16, 16, 0, 16, 16},  // leading as tall as the font: kept, no division by zero
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdjustedFontHeight(c.size, c.internal, c.external, c.tmHeight), c.expected)
        << c.size << " " << c.internal << " " << c.external << " " << c.tmHeight;
}

TEST(FontGeometry, CellIsTheLargerOfRoundedWidthAndEvenHeight) {
  struct Case {
    int maxWidth, tmHeight, edge, edged, cell, cellHeight;
  } cases[] = {
      {16, 18, 1, 0, 24, 18},  // 16 + 2 -> 24; 18
      {8, 17, 1, 0, 18, 18},   // 10 -> 16; 17 made even
      {16, 18, 2, 1, 24, 22},  // 16 + 6 -> 24; 18 + 4
      {30, 16, 4, 1, 40, 24},  // 30 + 10 -> 40
      {198, 200, 0, 0, 200, 200},
  };
  for (const Case& c : cases) {
    int cell = 0, height = 0;
    ComputeFontCell(c.maxWidth, c.tmHeight, c.edge, c.edged, &cell, &height);
    EXPECT_EQ(cell, c.cell) << c.maxWidth << "x" << c.tmHeight;
    EXPECT_EQ(height, c.cellHeight) << c.maxWidth << "x" << c.tmHeight;
  }
}

TEST(FontGeometry, CacheSizes) {
  struct Case {
    int cell, requested, width, height, capacity;
  } cases[] = {
      {24, 0, 512, 512, 441},                  // 21 x 21
      {200, 0, 1024, 512, 10},                 // 4 cells only: the width doubles, 5 x 2
      {300, 0, 2048, 1024, 18},                // 1 -> 3 (width) -> 9 (height) -> 18 (width)
      {24, 100, 512, 512, 441},                // (10 + 1) x 24 = 264 -> 512
      {24, 5000, 2048, 2048, kMaxCacheCells},  // (70 + 1) x 24 = 1704 -> 2048; 85² capped
      {2, 1, 8, 8, 16},                        // (1 + 1) x 2 = 4 -> at least 8
  };
  for (const Case& c : cases) {
    int w = 0, h = 0, cap = 0;
    ComputeTextureCache(c.cell, c.requested, &w, &h, &cap);
    EXPECT_EQ(w, c.width) << c.cell << " " << c.requested;
    EXPECT_EQ(h, c.height) << c.cell << " " << c.requested;
    EXPECT_EQ(cap, c.capacity) << c.cell << " " << c.requested;
  }
  EXPECT_EQ(ComputeMemoryCacheCapacity(24, 0), 568);  // 0x50000 / 576
  EXPECT_EQ(ComputeMemoryCacheCapacity(400, 0), 20);  // at least 20
  EXPECT_EQ(ComputeMemoryCacheCapacity(4, 0), kMaxCacheCells);
  EXPECT_EQ(ComputeMemoryCacheCapacity(24, 100), 100);
  EXPECT_EQ(ComputeMemoryCacheCapacity(24, 9999), kMaxCacheCells);
}

std::string MaskRows(int e) {
  std::string rows;
  for (int dy = -e; dy <= e; dy++) {
    for (int dx = -e; dx <= e; dx++) rows += EdgeMaskHas(e, dx, dy) ? '#' : '.';
    rows += '/';
  }
  return rows;
}

TEST(FontGeometry, EdgePatterns) {
  EXPECT_EQ(MaskRows(1), ".#./#.#/.#./");
  EXPECT_EQ(MaskRows(2), ".###./#####/#####/#####/.###./");
  EXPECT_EQ(MaskRows(3), "...#.../.#####./.#####./#######/.#####./.#####./...#.../");
  EXPECT_EQ(MaskRows(4),
            "..#####../.#######./#########/#########/#########/#########/#########/.#######./"
            "..#####../");
  EXPECT_EQ(MaskRows(5), std::string(11, '#') + "/" + std::string(11, '#') + "/" +
                             std::string(11, '#') + "/" + std::string(11, '#') + "/" +
                             std::string(11, '#') + "/" + std::string(11, '#') + "/" +
                             std::string(11, '#') + "/" + std::string(11, '#') + "/" +
                             std::string(11, '#') + "/" + std::string(11, '#') + "/" +
                             std::string(11, '#') + "/");
  EXPECT_EQ(EdgeMaskHas(0, 0, 1), 0);
}

TEST(FontGeometry, EdgeCoverageAndCharacters) {
  EXPECT_EQ(CoverEdgeLevel(0, 16), 16);
  EXPECT_EQ(CoverEdgeLevel(0, 0), 0);
  EXPECT_EQ(CoverEdgeLevel(8, 8), 12);  // (256 - 8 x 8) / 16
  EXPECT_EQ(CoverEdgeLevel(16, 3), 16);

  // "表" in CP932 is 0x95 0x5C: its trail byte is a backslash, yet it is one character.
  const char text[] =
      "\x95\x5C"
      "a\\";
  unsigned lookup = 0, platform = 0;
  EXPECT_EQ(NextCharacter(text, 0, 4, 1, &lookup, &platform), 2);
  EXPECT_EQ(lookup, 0x95u + 256u * 0x5C);
  EXPECT_EQ(platform, 0x955Cu);
  EXPECT_EQ(NextCharacter(text, 2, 4, 1, &lookup, &platform), 1);
  EXPECT_EQ(lookup, (unsigned)'a');
  EXPECT_EQ(NextCharacter(text, 3, 4, 1, &lookup, &platform), 1);
  EXPECT_EQ(lookup, (unsigned)'\\');
  EXPECT_EQ(NextCharacter(text, 4, 4, 1, &lookup, &platform), 0);
  // A lead byte cut off by the length is a byte of its own.
  EXPECT_EQ(NextCharacter(text, 0, 1, 1, &lookup, &platform), 1);
}

}  // namespace
