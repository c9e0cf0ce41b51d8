#pragma once
// The line-chart plotter the report screens share: one series of whole
// numbers as a polyline over a screen rectangle, scaled between a top and
// a bottom value. Its points are a pure function of the arguments; drawing
// joins them and, in the +-15000 scale with a negative value, lays the
// white zero band.
#include <vector>

#include "gfx/color_rgba.h"
#include "platform/types.h"

struct LineChartPoint {
  i32 x, y;
};

struct LineChartPlot {
  i32 zero_y = 0;  // the y of value 0 in the scale, inside or not
  std::vector<LineChartPoint> points;
  bool band = false;  // the zero band (y1 <= zero_y <= y2 and a value below 0)
  i32 band_y1 = 0, band_y2 = 0;
};

// `values` is indexed directly by first..last. first > last or first ==
// last plots no point; max == min plots none and its zero_y is y2.
LineChartPlot line_chart_points(i32 x1, i32 y1, i32 x2, i32 y2, const i32* values, i32 first, i32 last, i32 max,
                                i32 min);

// Draws the plot of line_chart_points through the 2D layer; its zero_y.
i32 draw_line_chart(i32 x1, i32 y1, i32 x2, i32 y2, const i32* values, i32 first, i32 last, i32 max, i32 min,
                    ColorRGBA colour);
