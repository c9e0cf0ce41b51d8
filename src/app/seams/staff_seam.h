#pragma once
// What the shell asks of the staff: the performance stage.
class StaffSeam {
 public:
  virtual ~StaffSeam() = default;
  virtual void update_performance_stage() = 0;
  // Draws when a performance shows.
  virtual void draw_performance_stage() = 0;
};

StaffSeam& staff_seam();
void install_staff_seam(StaffSeam& seam);
