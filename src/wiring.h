#pragma once
// The program's one place that installs the real implementation of every
// seam whose subsystem exists; program entry calls it first.
void install_seams();
