/*
 * Enters each new view in the first free of four static slots and empties the slot on destruction;
 * with all four taken, a view stays unlisted.
 */
#include "view/base_view.h"

#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"

PanelActorList view_actor_list;

BaseView* BaseView::views_[BaseView::kMaxViews] = {};

BaseView::BaseView() {
  for (BaseView*& v : views_)
    if (!v) {
      v = this;
      break;
    }
}

BaseView::~BaseView() {
  for (BaseView*& v : views_)
    if (v == this) v = nullptr;
}

void BaseView::init_globals() { view_actor_list.init(); }

void BaseView::deinit_globals() { view_actor_list.clear(); }
