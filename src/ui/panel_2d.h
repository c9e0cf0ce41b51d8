#pragma once
// Panel2D: the base of every interface panel. A panel owns its rectangle
// and four state flags; each panel implements Init (build its widgets),
// Release (destroy them), HandleInput (one frame of input) and Draw (one
// layer pass). The views drive every panel once a frame through
// dispatch_draw, in passes of layer 1, 2 and 4 (or 7 for all at once), and
// dispatch_input, in their priority order until one reports consumed.
//
// Layers are bits: 1 backgrounds, frames and images; 2 overlays (caret,
// selection); 4 text.
//
// A shown panel takes no input until its first successful Draw, so the
// player never clicks a panel he has not seen. Main thread only.
#include "platform/types.h"

class Panel2D {
 public:
  Panel2D() = default;
  virtual ~Panel2D() = default;
  Panel2D(const Panel2D&) = delete;
  Panel2D& operator=(const Panel2D&) = delete;

  // Builds the panel's widgets; may compute the rectangle from the screen
  // size, overwriting what open stored. 1 on success.
  virtual bool Init() = 0;
  // Destroys the widgets and releases what Init took. 1 on success.
  virtual bool Release() = 0;
  // One frame of input; a non-zero already_handled returns 0 at once. 1
  // when the panel consumed the input.
  virtual bool HandleInput(u8 already_handled) = 0;
  // Draws the parts of the layer bits. 1 when it drew.
  virtual bool Draw(u8 layer) = 0;

  // Stores the rectangle (x, y, w x h) and flags, then Init; created on
  // success.
  bool open(i16 x, i16 y, i16 w, i16 h, u8 scaled, u8 input_enabled, u8 visible);
  // Release, whether created or not; not created on success.
  bool close();
  // Consumed: a left press or release over a visible, drawn panel always
  // is, whatever HandleInput says.
  bool dispatch_input(u8 already_handled);
  bool dispatch_draw(u8 layer);
  void show() { visible = 1, drawn = 0; }
  void hide() { visible = 0, drawn = 0; }

  void enable_input() { input_enabled = 1; }
  void disable_input() { input_enabled = 0; }
  void enable_scaling() { scaled = 1; }
  bool is_visible() const { return visible != 0; }
  bool is_created() const { return created != 0; }

  u8 created = 0;
  i16 x1 = -1, y1 = -1, x2 = -1, y2 = -1;  // inclusive
  i16 w = 0, h = 0;
  u8 scaled = 0;  // the rectangle is in 640 x 480 design units
  u8 input_enabled = 0;
  u8 visible = 0;
  u8 drawn = 0;  // Draw reported drawing since the panel was last shown or hidden
};
