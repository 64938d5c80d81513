#pragma once
// Which vector instruction sets the pixel loops may use. The best one the processor has is
// chosen on first use; tests and benchmarks may hold the loops below it to compare every path
// against the plain one.

namespace LmLib {

enum ConvertPath { kConvertPlain = 0, kConvertSse2 = 1, kConvertSsse3 = 2 };

// The best path this processor runs.
int ConvertPathAvailable();
// The path in use: the available one, unless limited below it.
int ConvertPathInUse();
// Uses no path above limit (kConvertSsse3 lifts the limit); returns the path now in use.
int LimitConvertPath(int limit);

}  // namespace LmLib
