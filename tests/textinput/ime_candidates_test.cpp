// The kept candidate list read as the input method handed it over, including lists whose
// counts, offsets and terminators do not fit their block; and the public operations that copy
// the candidates out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LmLib.h"
#include "tests/textinput/candidate_list_fixture.h"
#include "textinput/ime_candidates.h"
#include "textinput/ime_state.h"

using namespace LmLib;
using lmtest::MakeCandidateList;
using lmtest::PutField;

namespace {

// Candidate texts for the list most rows use; a row whose count is not 12 expects the text at
// index i to be kThree[i].
const std::vector<std::string> kThree = {"漢字", "感じ", "幹事"};

// One table row: the list bytes, how many of them reach ViewCandidates, and the view expected
// back; selection and page fields are checked only when the expected count is non-zero.
struct ListCase {
  const char* name;
  std::vector<unsigned char> bytes;
  int blockSize;  // -1: the whole of bytes
  int count, selection, pageStart, pageSize;
};

// Takes bytes by value and overwrites one 32-bit field at byte offset at, so each row spoils a
// single field of an otherwise valid list without touching the shared source.
std::vector<unsigned char> With(std::vector<unsigned char> bytes, size_t at, uint32_t value) {
  PutField(&bytes, at, value);
  return bytes;
}

// Twelve texts "c0" to "c11" are more than a nine-entry page, so the page rows can test where a
// page starts.
std::vector<unsigned char> Twelve(lmtest::CandidateListFields fields) {
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) texts.push_back("c" + std::to_string(i));
  return MakeCandidateList(texts, fields);
}

TEST(CandidateList, FieldsAreTrustedOnlyWithinTheBlock) {
  // The rows expect these fields back as selection 1, page start 0 and page size 9.
  const std::vector<unsigned char> three = MakeCandidateList(kThree, {1, 0, 9});
  std::vector<unsigned char> unterminated = three;
  // Dropping the last byte removes the final text's terminator; the row expects a count of 2, so
  // that text is dropped and the two before it are kept.
  unterminated.pop_back();
  // Page rows, traced: size 20 is cut to 9 and selection 10 gives start 9; selection 5 with size 4
  // and start 0 gives 4, the multiple of 4 that holds 5; start 3 with size 4 already covers 3 to
  // 6, so it stays. A stated list size of 30 empties the list, while 5000 is read only as far as
  // the block.
  const ListCase cases[] = {
      {"three candidates", three, -1, 3, 1, 0, 9},
      {"block shorter than the fields", three, 20, 0, 0, 0, 9},
      {"no list at all", {}, 0, 0, 0, 0, 9},
      {"count far past the block", With(three, 8, 0x40000000), -1, 0, 0, 0, 9},
      {"count of one", With(three, 8, 1), -1, 1, 0, 0, 9},
      {"second offset past the end", With(three, 28, 4000), -1, 1, 0, 0, 9},
      {"first offset inside the offset table", With(three, 24, 8), -1, 0, 0, 0, 9},
      {"last text without its terminator", unterminated, -1, 2, 1, 0, 9},
      {"list says it is shorter than the block", With(three, 0, 30), -1, 0, 0, 0, 9},
      {"list says it is longer than the block", With(three, 0, 5000), -1, 3, 1, 0, 9},
      {"selection past the count", With(three, 12, 7), -1, 3, 0, 0, 9},
      {"page size 0 means 9", Twelve({3, 0, 0}), -1, 12, 3, 0, 9},
      {"page size over 9 is cut to 9", Twelve({10, 0, 20}), -1, 12, 10, 9, 9},
      {"page start that holds the selection", Twelve({5, 3, 4}), -1, 12, 5, 3, 4},
      {"page start away from the selection", Twelve({5, 0, 4}), -1, 12, 5, 4, 4},
      {"page start past the count", Twelve({11, 0xFFFFFFF0, 9}), -1, 12, 11, 9, 9},
  };
  for (const ListCase& c : cases) {
    // A blockSize of 20 cuts the list short, so its fields lie past the bytes passed.
    const int size = c.blockSize >= 0 ? c.blockSize : static_cast<int>(c.bytes.size());
    // The block holds exactly size bytes, so a read past it is caught by the sanitizers.
    std::vector<unsigned char> block(c.bytes.begin(), c.bytes.begin() + size);
    // An empty block is passed as nullptr with size 0, so the no-list row covers the null path.
    const CandidateViewRecord view = ViewCandidates(block.empty() ? nullptr : block.data(), size);
    EXPECT_EQ(view.count, c.count) << c.name;
    // A count of 0 means the list was refused, so the other fields carry no meaning.
    if (view.count == 0) continue;
    EXPECT_EQ(view.selection, c.selection) << c.name;
    EXPECT_EQ(view.pageStart, c.pageStart) << c.name;
    EXPECT_EQ(view.pageSize, c.pageSize) << c.name;
    for (int i = 0; i < view.count; ++i) {
      int length = -1;
      // Each text is read with the same block and size; length starts at -1 so a call that never
      // sets it fails the assertion.
      const char* text = CandidateText(block.data(), size, i, &length);
      ASSERT_GE(length, 0) << c.name << " " << i;
      // The comparison takes exactly length bytes, so a text that runs on into its terminator or
      // the next text fails.
      EXPECT_EQ(std::string(text, static_cast<size_t>(length)),
                c.count == 12 ? "c" + std::to_string(i) : kThree[i])
          << c.name << " " << i;
    }
  }
}

class CandidateCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    list = MakeCandidateList(kThree, {2, 0, 9});
    ImeState.candidateList = list.data();
    ImeState.candidateListSize = static_cast<int>(list.size());
  }
  void TearDown() override {
    ImeState.candidateList = nullptr;
    ImeState.candidateListSize = 0;
  }
  std::vector<unsigned char> list;
};

TEST_F(CandidateCopy, CopiesWholeCandidatesOrNothing) {
  EXPECT_EQ(GetImeCandidateCount(), 3);
  const int length = static_cast<int>(kThree[1].size());
  struct Call {
    int index;
    bool buffer;
    int size;
    int result;
  };
  const Call calls[] = {
      {1, true, 64, length}, {1, true, length + 1, length},
      {1, true, length, -1}, {1, true, 0, -1},
      {1, true, -3, -1},     {1, false, 0, length},
      {1, false, 16, -1},    {-1, true, 64, -1},
      {3, true, 64, -1},     {0x7FFFFFFF, false, 0, -1},
  };
  for (const Call& call : calls) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetImeCandidate(call.index, call.buffer ? buffer : nullptr, call.size), call.result)
        << call.index << " " << call.size;
    if (call.buffer && call.result >= 0)
      EXPECT_STREQ(buffer, kThree[1].c_str());
    else
      EXPECT_EQ(buffer[0], '#') << "a refused call wrote " << call.index << " " << call.size;
  }
  char buffer[64];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(GetImeCandidate(i, buffer, sizeof buffer), static_cast<int>(kThree[i].size()));
    EXPECT_STREQ(buffer, kThree[i].c_str());
  }
}

TEST_F(CandidateCopy, NoListOffersNothing) {
  ImeState.candidateList = nullptr;
  ImeState.candidateListSize = 0;
  char buffer[8] = "#";
  EXPECT_EQ(GetImeCandidateCount(), 0);
  EXPECT_EQ(GetImeCandidate(0, buffer, sizeof buffer), -1);
  EXPECT_EQ(buffer[0], '#');
}

}  // namespace
