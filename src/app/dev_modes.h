#pragma once
// The developer tools the executable holds besides the game, selected by
// the first word of the command line (compared without regard to case):
// INTRO, OPINION, SCRIPT, SCRIPT_DIFF, CHECKLOCALIZE, TESTSCRIPT. The
// tools' bodies belong to their subsystems and are reached through
// dev_tools_seam(); this file keeps the command line, the folders, the log
// files, the messages and the order of each mode.

// 1 when no mode was selected (the game starts), 0 when a mode ran or
// ended early.
int run_dev_tool(int argc, char** argv);
