#pragma once
// The processor's identification and features, found once by the system report; the feature
// flags land in SystemFacts for the code paths that choose by them.

namespace LmLib {

struct ProcessorInfo {
  int level;  // 0 no identification, 1 identified, 3 MMX, 4 SSE, 5 SSE2
  char vendor[13];
  char brand[49];
};

// Fills info and SystemFacts.timeStampCounter from the identification instruction.
void IdentifyProcessor(ProcessorInfo* info);
// Counts time-stamp ticks over 100 ms of the millisecond clock into SystemFacts and logs the speed.
void MeasureProcessorSpeed();

}  // namespace LmLib
