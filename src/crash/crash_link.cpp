/*
 * Passes the program entry's crash calls on to the global crash_report.
 */
#include "crash/crash_link.h"

#include "crash/crash_report.h"

void CrashLink::init() { crash_report.init(); }

void CrashLink::report(const plat::ExceptionInfo& info, int write_file, int) { crash_report.report(info, write_file); }
