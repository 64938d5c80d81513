#pragma once
// Drawing graphic handles on the current draw target; the operations themselves are public and
// declared in LmLib.h.
#include "LmLib.h"
