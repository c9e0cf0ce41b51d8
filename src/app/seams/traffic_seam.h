#pragma once
// What the shell asks of the roads and their cars.
class TrafficSeam {
 public:
  virtual ~TrafficSeam() = default;
  virtual void process_cars() = 0;
};

TrafficSeam& traffic_seam();
void install_traffic_seam(TrafficSeam& seam);
