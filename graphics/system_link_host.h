#pragma once
// Host build only: the values the stand-in of system_link_host.cpp answers with.

namespace LmLib {

struct HostSystemRecord {
  void* MainWindow;
  int VistaOrLater;
  int WindowResizes;
  int MessagePasses;
  void (*FatalHook)(const char* text);  // may not return (a test's longjmp or throw)
};
extern HostSystemRecord HostSystem;

}  // namespace LmLib
