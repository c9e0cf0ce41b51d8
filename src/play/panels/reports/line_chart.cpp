/*
 * Turns a run of whole numbers into screen points, then into lines. line_chart_points does the
 * arithmetic without touching the screen; draw_line_chart hands it the same arguments, joins
 * neighbouring points and lays the band last, over the lines. Heights are worked out in 64 bits
 * and narrowed to 16 only at drawing.
 */
#include "play/panels/reports/line_chart.h"

#include <algorithm>

#include "scene/view_2d.h"

namespace {

constexpr i32 kChartClampScale = 15000;
constexpr ColorRGBA kChartBandColour{255, 255, 255, 255};

i16 chart_coord(i64 v) { return i16(std::clamp<i64>(v, -32768, 32767)); }

}  // namespace

LineChartPlot line_chart_points(i32 x1, i32 y1, i32 x2, i32 y2, const i32* values, i32 first, i32 last, i32 max,
                                i32 min) {
  LineChartPlot plot;
  if (max == min) {
    // No scale without a span.
    plot.zero_y = y2;
    return plot;
  }
  const i64 span = i64(max) - min;
  plot.zero_y = i32(y1 + (i64(y2 - y1) * max) / span);
  // Two entries are the least that plot: the x step below divides by last - first.
  if (first >= last || !values) return plot;
  // Only this exact scale cuts values to its ends; in others a point may leave the rectangle.
  const bool clamped = max == kChartClampScale && min == -kChartClampScale;
  i32 lowest = 0;
  plot.points.reserve(size_t(last - first + 1));
  for (i32 i = first; i <= last; ++i) {
    const i32 x = x1 + ((x2 - x1) * (i - first)) / (last - first);
    i32 v = values[i];
    if (clamped) {
      lowest = std::min(lowest, v);
      v = std::clamp(v, -kChartClampScale, kChartClampScale);
    }
    // The minimum lands on y2, the maximum on y1: with y 100 to 200 and scale -100 to 300, value
    // 100 gives 200 - 100 * 200 / 400 = 150.
    const i64 y = y2 - (i64(y2 - y1) * (i64(v) - min)) / span;
    plot.points.push_back({x, i32(std::clamp<i64>(y, INT32_MIN, INT32_MAX))});
  }
  if (lowest < 0 && plot.zero_y >= y1 && plot.zero_y <= y2) {
    plot.band = true;
    plot.band_y1 = std::max(y1, plot.zero_y - 1);
    plot.band_y2 = std::min(y2, plot.zero_y + 1);
  }
  return plot;
}

i32 draw_line_chart(i32 x1, i32 y1, i32 x2, i32 y2, const i32* values, i32 first, i32 last, i32 max, i32 min,
                    ColorRGBA colour) {
  const LineChartPlot plot = line_chart_points(x1, y1, x2, y2, values, first, last, max, min);
  for (size_t i = 1; i < plot.points.size(); ++i) {
    const LineChartPoint& a = plot.points[i - 1];
    const LineChartPoint& b = plot.points[i];
    view_2d.put_line(chart_coord(a.x), chart_coord(a.y), chart_coord(b.x), chart_coord(b.y), colour, colour);
  }
  if (plot.band)
    view_2d.put_quad(chart_coord(x1), chart_coord(plot.band_y1), chart_coord(x2), chart_coord(plot.band_y2),
                     kChartBandColour);
  return plot.zero_y;
}
