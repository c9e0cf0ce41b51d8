#pragma once
// What the program entry asks of the crash reporter.
namespace plat {
struct ExceptionInfo;
}

class CrashSeam {
 public:
  virtual ~CrashSeam() = default;
  virtual void init() = 0;
  // The bug report of a fault in the guarded game, with the write-the-file
  // switch and the second switch.
  virtual void report(const plat::ExceptionInfo& info, int write_file, int second) = 0;
};

// Until the crash reporter exists: the report text goes to standard error.
class NullCrashSeam : public CrashSeam {
 public:
  void init() override {}
  void report(const plat::ExceptionInfo& info, int write_file, int second) override;
};

CrashSeam& crash_seam();
void install_crash_seam(CrashSeam& seam);
