#pragma once
// The crash reporter as the program entry reaches it.
#include "app/seams/crash_seam.h"

class CrashLink final : public CrashSeam {
 public:
  void init() override;
  // The report of a fault: the text, the file and the reporter started
  // (the second switch is not used).
  void report(const plat::ExceptionInfo& info, int write_file, int second) override;
};
