#pragma once
// The crash reporter as the program entry reaches it.
#include "app/seams/crash_seam.h"

class CrashLink final : public CrashSeam {
 public:
  void init() override;
  // The report text goes to standard error.
  void report(const plat::ExceptionInfo& info, int write_file, int second) override;
};
