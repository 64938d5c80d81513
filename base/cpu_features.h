#pragma once
// The processor's vector instruction sets, read with the identification instruction. The system
// report logs them; the pixel loops choose their paths by them.

namespace LmLib {

struct CpuFeatures {
  int identified;  // the identification instruction exists
  int mmx, sse, sse2, ssse3;
};

// Reads the features afresh (cheap: one identification call).
CpuFeatures ReadCpuFeatures();

}  // namespace LmLib
