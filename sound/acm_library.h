#pragma once
// The audio compression manager, loaded by name from "msacm32.dll" at sound-conversion start-up.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

namespace LmLib {

struct AcmLibraryRecord {
  HMODULE module;
  decltype(&::acmFormatSuggest) FormatSuggest;
  decltype(&::acmStreamOpen) StreamOpen;
  decltype(&::acmStreamClose) StreamClose;
  decltype(&::acmMetrics) Metrics;
  decltype(&::acmStreamPrepareHeader) StreamPrepareHeader;
  decltype(&::acmStreamConvert) StreamConvert;
  decltype(&::acmStreamUnprepareHeader) StreamUnprepareHeader;
  decltype(&::acmStreamSize) StreamSize;
  int started;
};
extern AcmLibraryRecord AcmLibrary;

}  // namespace LmLib
