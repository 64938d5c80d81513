#pragma once
// The report on the machine written to the log at start-up; its findings stay in SystemFacts.
#include "base/system_facts.h"

namespace LmLib {

extern const char LibraryVersionText[];

int WriteSystemReport();

}  // namespace LmLib
