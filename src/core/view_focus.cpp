/*
 * Keeps one shared view record; its reference shows readers every later write.
 */
#include "core/view_focus.h"

namespace {
ViewFocus g_view_focus;
}

const ViewFocus& view_focus() { return g_view_focus; }

void set_view_focus(const ViewFocus& focus) { g_view_focus = focus; }

void reset_view_focus() { set_view_focus(ViewFocus{}); }
