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

CrashSeam& crash_seam();
void install_crash_seam(CrashSeam& seam);
