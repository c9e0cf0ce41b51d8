// Paragraph layout with the test font: line breaks of both engines,
// scrolling, revealing, markup, paging and the vertically centred block.
// Texts are made of 'H' so every glyph quad starts at its line's top plus
// one top offset.
#include <random>
#include <string>
#include <vector>

#include "font_test_util.h"

namespace {

using fonttest::kWhite;
using fonttest::Quad;

class ParagraphTest : public fonttest::FontSuite {
 protected:
  void SetUp() override {
    FontSuite::SetUp();
    hw = w('H') + 1;
    step = font.line_height + 2;
  }
  // The line tops of the quads, in drawing order.
  std::vector<int> line_tops() const {
    std::vector<int> tops;
    for (const Quad& q : quads()) {
      const int top = q.y1 - font.glyph('H')->top_offset;
      if (tops.empty() || tops.back() != top) tops.push_back(top);
    }
    return tops;
  }
  // Quads per line, lines in drawing order.
  std::vector<int> per_line() const {
    std::vector<int> counts;
    int last = -100000;
    for (const Quad& q : quads()) {
      if (q.y1 != last) counts.push_back(0), last = q.y1;
      ++counts.back();
    }
    return counts;
  }
  // A rectangle from (100, 50) holding `glyphs` H's a line and `lines` lines.
  i16 right(int glyphs) const { return i16(100 + glyphs * hw - 1 - 1); }
  i16 bottom(int lines) const { return i16(50 + (lines - 1) * step + font.line_height - 1); }
  int hw = 0, step = 0;
};

TEST_F(ParagraphTest, WordsWrapAndLineFeedsBreak) {
  struct Case {
    const char* text;
    std::vector<int> lines;  // H's drawn per line
  };
  const Case cases[] = {
      {"HH HH", {4}},         {"HH\nHH", {2, 2}}, {"HHH HHH", {3, 3}},  // the second word does not fit: next line
      {"HHHHHHHHHH", {6, 4}},                                           // longer than the line: cut, and on in the next
      {"HH\n\nHH", {2, 2}},                                             // an empty line between
      {"HH\x1aHH", {2}},                                                // code 26 ends the text
  };
  for (const Case& c : cases) {
    view_2d.clear_batch();
    ASSERT_EQ(font.put_paragraph(100, 50, right(6), bottom(5), c.text, kWhite), 1) << c.text;
    EXPECT_EQ(per_line(), c.lines) << c.text;
    EXPECT_EQ(paragraph_line_count, std::string(c.text) == "HH\n\nHH" ? 3 : int(c.lines.size())) << c.text;
  }
  EXPECT_EQ(line_tops(), std::vector<int>{50});
  view_2d.clear_batch();
  font.put_paragraph(100, 50, right(6), bottom(5), "HH\n\nHH", kWhite);
  EXPECT_EQ(line_tops(), (std::vector<int>{50, 50 + 2 * step}));
}

TEST_F(ParagraphTest, RectanglesAndTextsThatLayNothingOut) {
  EXPECT_EQ(font.put_paragraph(100, 50, 300, i16(50 + font.line_height - 2), "HH", kWhite), 0);  // lower than a line
  EXPECT_EQ(font.put_paragraph(100, 50, 700, 100, "HH", kWhite), 0);           // drawing off the screen
  EXPECT_EQ(font.put_paragraph(100, 50, 700, 100, "HH", kWhite, 2, 1, 0), 1);  // measuring is fine
  const char* empty = "";
  ASSERT_EQ(font.put_paragraph(100, 50, 300, 100, empty, kWhite), 1);
  EXPECT_EQ(paragraph_rest, empty);  // never past the end
  EXPECT_EQ(paragraph_line_count, 1);
  // A single character wider than the rectangle stops the layout there.
  const char* wide = "HH";
  ASSERT_EQ(font.put_paragraph(100, 50, i16(100 + w('H') - 2), 100, wide, kWhite), 1);
  EXPECT_EQ(paragraph_rest, wide + 1);  // paging still moves on
  EXPECT_TRUE(quads().empty());
  Font2D unloaded;
  EXPECT_EQ(unloaded.put_paragraph(100, 50, 300, 100, "HH", kWhite), 0);
}

TEST_F(ParagraphTest, ScrollingRevealingAndMarkup) {
  // first_line 3: the third line at y1, nothing of the first two.
  font.put_paragraph(100, 50, right(6), bottom(5), "H\nHH\nHHH\nHHHH", kWhite, 2, 3);
  EXPECT_EQ(per_line(), (std::vector<int>{3, 4}));
  EXPECT_EQ(line_tops(), (std::vector<int>{50, 50 + step}));
  EXPECT_EQ(paragraph_line_count, 4);

  // max_glyphs: 0 draws nothing but lays out; 5 draws five (spaces are not glyphs).
  for (int n : {0, 5, -1}) {
    view_2d.clear_batch();
    font.put_paragraph(100, 50, right(6), bottom(5), "HHH HHH", kWhite, 2, 1, 1, 1, 2, 0, 1.0f, 1.0f, 0, i16(n));
    EXPECT_EQ(int(quads().size()), n < 0 ? 6 : n) << n;
    EXPECT_EQ(paragraph_line_count, 2) << n;
  }

  // "_H_" is highlighted; the underscores are measured but not drawn.
  view_2d.clear_batch();
  clear_screen(0xFF000000u);
  font.put_paragraph(100, 50, 400, 100, "_HH_ H", ColorRGBA(0, 0, 255, 255), 2, 1, 1, 1, 2, 0, 1.0f, 1.0f, 1);
  const std::vector<Quad> q = quads();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].colour, 0xFFFFCC00u);
  EXPECT_EQ(q[1].colour, 0xFFFFCC00u);
  EXPECT_EQ(q[2].colour, 0xFF0000FFu);
  EXPECT_EQ(q[0].x1, 100 + 1);  // the underscore added only its spacing
  view_2d.render();
  const std::vector<u32> s = screen();
  u32 bright = 0;
  for (int y = q[0].y1; y <= q[0].y2; ++y)
    for (int x = q[0].x1; x <= q[0].x2; ++x) bright = std::max(bright, at(s, x, y));
  EXPECT_GE(bright >> 16, 128u);
  EXPECT_NEAR(double((bright >> 8) & 0xFF) / double(bright >> 16), 0.8, 0.05);
  EXPECT_EQ(bright & 0xFF, 0u);
  // Without markup the underscores are ordinary glyphs.
  view_2d.clear_batch();
  font.put_paragraph(100, 50, 400, 100, "_HH_", kWhite);
  EXPECT_EQ(quads().size(), 4u);
}

TEST_F(ParagraphTest, PagesAreMeasuredFromWhereTheLayoutStopped) {
  // Seven words of a full line each in a rectangle of three lines.
  std::string text;
  for (int i = 0; i < 7; ++i) text += std::string(i ? " " : "") + "HHHHH";
  u16 total = 99, first = 99;
  font.measure_paragraph(100, 50, right(5), bottom(3), text.c_str(), 2, &total, &first);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(total, 7);
  ASSERT_EQ(font.put_paragraph(100, 50, right(5), bottom(3), text.c_str(), kWhite, 2, 1, 0), 1);
  EXPECT_EQ(paragraph_rest, text.c_str() + 18);  // the fourth word
  // Code 26 ends the measured text.
  font.measure_paragraph(100, 50, right(5), bottom(3), "HHHHH HHHHH\x1aHHHHH", 2, &total, &first);
  EXPECT_EQ(total, 2);
  // A rectangle lower than one line measures nothing, and stops.
  font.measure_paragraph(100, 50, right(5), 51, text.c_str(), 2, &total, &first);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(first, 0);
}

TEST_F(ParagraphTest, CentredBlocksAreLaidOutTwice) {
  const int h_top = font.glyph('H')->top_offset;
  // One line in a 40-pixel rectangle: centred by the ink height.
  font.put_paragraph_vcentre(100, 50, 299, 89, "HH", kWhite);
  ASSERT_EQ(quads().size(), 2u);
  EXPECT_EQ(quads()[0].y1, 50 + (40 - font.ink_height) / 2 + h_top);
  const int two = 2 * hw - 1;
  EXPECT_EQ(quads()[0].x1, 100 + (299 - (100 + two + 1)) / 2);  // x after the last H keeps its spacing

  struct Case {
    const char* text;
    i8 alignment;
    std::vector<int> lines;
    int first_x;
  };
  const int x2 = right(6) + 1;  // this engine fits a glyph when x + w <= x2
  const Case cases[] = {
      {"HH HH", 1, {4}, 100},
      {"HH\nHH", 1, {2, 2}, 100},
      {"HH\n", 1, {2}, 100},           // a final line feed adds no line
      {"HHHHHHHHHH", 1, {6, 4}, 100},  // cut where it does not fit
      {"HHH HHH", 3, {3, 3}, x2 - (3 * hw - 1) + 1},
      {"HH", 0, {}, 0},  // no alignment: laid out, not drawn
  };
  for (const Case& c : cases) {
    view_2d.clear_batch();
    font.put_paragraph_vcentre(100, 50, i16(x2), 200, c.text, kWhite, 2, 0, 1, 2, 0, 1.0f, 1.0f, c.alignment);
    EXPECT_EQ(per_line(), c.lines) << c.text;
    if (c.lines.empty()) continue;
    EXPECT_EQ(quads()[0].x1, c.first_x) << c.text;
    // The block is centred: as much room above as below, to a pixel.
    {
      const std::vector<int> tops = line_tops();
      const int block = (int(tops.size()) - 1) * step + font.ink_height;
      EXPECT_NEAR(tops[0] - 50, 200 + 1 - (tops[0] + block), 1) << c.text;
    }
  }
  // Capitals.
  view_2d.clear_batch();
  font.put_paragraph_vcentre(100, 50, 400, 100, "hh", kWhite, 2, 1, 1, 2, 0, 1.0f, 1.0f, 1);
  EXPECT_EQ(quads()[0].x2 - quads()[0].x1 + 1, w('H'));

  // A line of more than 511 bytes is cut, never written past its buffer.
  std::string long_line(700, 'H');
  view_2d.clear_batch();
  font.put_paragraph_vcentre(0, 50, 30000, 200, (long_line + "\nHH").c_str(), kWhite, 2, 0, 1, 2, 0, 1.0f, 1.0f, 1);
  EXPECT_EQ(per_line().back(), 2);
}

TEST_F(ParagraphTest, ABoxEndingBeforeItsTextKeepsWhatItDropped) {
  // Three words of a full line each; the box holds `lines` lines.
  const char* text = "HHHHH HHHHH\nHHH";
  struct Case {
    int lines;
    i16 first_line, max_glyphs;
    bool vcentre;
    const char* dropped;  // null: nothing dropped
  };
  const Case cases[] = {
      {3, 1, -1, false, nullptr},      {2, 1, -1, false, "HHH"},
      {1, 1, -1, false, "HHHHH\nHHH"}, {2, 2, -1, false, nullptr},  // scrolled: the rest is below on purpose
      {2, 1, 4, false, nullptr},                                    // revealing
      {0, 1, -1, false, text},                                      // lower than one line
      {3, 1, -1, true, nullptr},       {2, 1, -1, true, "HHH"},
  };
  keep_drawn_lines = true;
  for (const Case& c : cases) {
    dropped_texts.clear();
    // The centred engine wants a row more below its last line.
    const i16 y2 = c.lines ? i16(bottom(c.lines) + (c.vcentre ? 1 : 0)) : i16(50 + font.line_height - 2);
    if (c.vcentre)
      font.put_paragraph_vcentre(100, 50, i16(right(5) + 1), y2, text, kWhite, 2, 0, 1, 2, 0, 1.0f, 1.0f, 1);
    else
      font.put_paragraph(100, 50, right(5), y2, text, kWhite, 2, c.first_line, 1, 1, 2, 0, 1.0f, 1.0f, 0, c.max_glyphs);
    ASSERT_EQ(dropped_texts.size(), c.dropped ? 1u : 0u) << c.lines << " lines, vcentre " << c.vcentre;
    if (!c.dropped) continue;
    EXPECT_EQ(dropped_texts[0].rest, c.dropped) << c.lines;
    EXPECT_EQ(dropped_texts[0].y2, y2);
  }
  // A box that ends only after blank lines drops nothing; nothing is kept
  // unless asked.
  dropped_texts.clear();
  font.put_paragraph(100, 50, right(5), bottom(1), "HHHHH\n\n", kWhite);
  EXPECT_TRUE(dropped_texts.empty());
  keep_drawn_lines = false;
  drawn_lines.clear();
  font.put_paragraph(100, 50, right(5), bottom(1), text, kWhite);
  EXPECT_TRUE(dropped_texts.empty());
}

TEST_F(ParagraphTest, AnyTextEndsItsLayout) {
  std::mt19937 rng(7);
  const char alphabet[] = "HHHHil _\n\t\x1a\x01\xe9W";
  for (int round = 0; round < 300; ++round) {
    std::string text(size_t(rng() % 60), 'H');
    for (char& c : text) c = alphabet[rng() % (sizeof alphabet - 1)];
    const i16 x1 = i16(rng() % 300), y1 = i16(rng() % 300);
    const i16 x2 = i16(x1 + rng() % 120), y2 = i16(y1 + rng() % 100);
    view_2d.clear_batch();
    font.put_paragraph(x1, y1, x2, y2, text.c_str(), kWhite, 2, i16(1 + rng() % 3), 1, 1, 2, 0, 1.0f, 1.0f, 1);
    u16 total, first;
    font.measure_paragraph(x1, y1, x2, y2, text.c_str(), 2, &total, &first);
    font.put_paragraph_vcentre(x1, y1, x2, y2, text.c_str(), kWhite, 2, 0, 1, 2, 0, 1.0f, 1.0f, i8(rng() % 4));
    EXPECT_LE(total, text.size() + 1);
  }
}

}  // namespace
