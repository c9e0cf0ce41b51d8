// A program the crash reporter's tests fault. "fault" prepares the report
// and writes through a null pointer inside the guard; "fault-orphan" first
// removes its own file and folder, so the report has to go to the save
// folder. Started as the reporter ("--bug-report ..."), it answers the
// dialog as CRASH_PROBE_ANSWER says ("send|DETAILS|EMAIL" or "cancel";
// unset: nobody answers, as without a display).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crash/crash_report.h"
#include "crash/crash_reporter.h"
#include "platform/bug_report_dialog.h"
#include "platform/crash_guard.h"

namespace {

void probe_report(const plat::ExceptionInfo& info) { crash_report.report(info, 1); }

// A real fault, not a sanitizer's report of one.
__attribute__((no_sanitize("undefined", "address"))) int probe_fault(void*) {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 1;
}

void answer_as_told() {
  const char* told = std::getenv("CRASH_PROBE_ANSWER");
  if (!told) return;
  std::string t = told;
  plat::BugReportAnswer answer;
  answer.send = t.rfind("send", 0) == 0;
  const size_t a = t.find('|');
  const size_t b = a == std::string::npos ? a : t.find('|', a + 1);
  if (a != std::string::npos) answer.details = t.substr(a + 1, b == std::string::npos ? b : b - a - 1);
  if (b != std::string::npos) answer.email = t.substr(b + 1);
  plat::set_bug_report_responder([answer](const plat::BugReportDialogBox&) {
    char name[32] = {};
    if (FILE* f = std::fopen("/proc/self/comm", "r")) {
      if (!std::fgets(name, sizeof name, f)) name[0] = 0;
      std::fclose(f);
    }
    std::fprintf(stderr, "reporter process: %s", name);
    return answer;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kBugReportWord) == 0) {
    answer_as_told();
    return run_bug_reporter(argc, argv);
  }
  if (argc > 1 && (std::strcmp(argv[1], "fault") == 0 || std::strcmp(argv[1], "fault-orphan") == 0)) {
    crash_report.init();
    if (std::strcmp(argv[1], "fault-orphan") == 0) {
      std::string self = crash_report.program_path();
      unlink(self.c_str());
      rmdir(self.substr(0, self.rfind('/')).c_str());
    }
    return plat::run_guarded(probe_fault, nullptr, probe_report);
  }
  return 2;
}
