#pragma once
// What the shell asks of the event scripts: the tips and the
// tutorial.
class ScriptSeam {
 public:
  virtual ~ScriptSeam() = default;
  virtual void update_tips() = 0;
  virtual bool tutorial_running() = 0;
};

ScriptSeam& script_seam();
void install_script_seam(ScriptSeam& seam);
