#pragma once
// What the shell asks of the staff: the performance stage and the opinion
// compiler of the developer command line.
class StaffSeam {
 public:
  virtual ~StaffSeam() = default;
  // "OPINION in out" with the command line's words: 0 done, 1 after its
  // error box.
  virtual int compile_opinions(int count, char** words) = 0;
  virtual void update_performance_stage() = 0;
  // Draws when a performance shows.
  virtual void draw_performance_stage() = 0;
};

StaffSeam& staff_seam();
void install_staff_seam(StaffSeam& seam);
