#pragma once
// DateTimeRecord, the calendar date and time the clocks and the file finder report, is public:
// it lives in LmLib.h.
#include "LmLib.h"
