#include "crash/crash_link.h"

#include "platform/crash_guard.h"

void CrashLink::init() {}

void CrashLink::report(const plat::ExceptionInfo& info, int, int) { plat::write_crash_report(2, info); }
