// The editor's city commands on Harbourton in the city view, the user
// played by the panel's scripted answers and the dialogs' responders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cityedit/city_edit_commands.h"
#include "cityedit/dev_menu.h"
#include "cityedit/edit_support.h"
#include "lib/image_writers.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "game/tables/shadow_res.h"
#include "scene/light3d.h"
#include "view/editor_fixture.h"
#include "world/city/city_array.h"
#include "world/city/city_edit_button.h"
#include "world/city/city_file_array.h"
#include "world/traffic/walker_emitter.h"

namespace {

// Runs the commands without a user. File dialogs take their picks from answers, message boxes are
// always agreed to, and typed values come from the scripted texts of city_edit_menu. What the
// commands asked is kept in requests and boxes for the tests to check.
class CityEditCommandTest : public viewtest::EditorSuite {
 protected:
  CityEditCommandTest() : EditorSuite("cityedit_city") {}
  void SetUp() override {
    EditorSuite::SetUp();
    // TearDown makes the same check, so it never restores responders that were not saved here.
    if (!entered()) return;
    city_edit_menu.scripted.clear();
    // The request is logged before it is answered, so requests also counts dialogs that got no
    // pick. An empty queue or an empty string returns false.
    previous_dialog_ = plat::set_file_dialog_responder([this](const plat::OpenFileRequest& r, std::string& picked) {
      requests.push_back(r);
      if (answers.empty()) return false;
      picked = answers.front();
      answers.erase(answers.begin());
      return !picked.empty();
    });
    previous_box_ = plat::set_message_box_responder([this](const plat::MessageBoxCall& c) {
      boxes.push_back(c.text);
      return plat::IDYES;
    });
  }
  void TearDown() override {
    // Both responders capture this fixture, so they must be replaced before it is destroyed.
    if (entered()) {
      plat::set_file_dialog_responder(previous_dialog_);
      plat::set_message_box_responder(previous_box_);
      city_edit_menu.scripted.clear();
    }
    EditorSuite::TearDown();
  }
  // A button of the tag, its second tag a title.
  static CityEditButton button(u32 tag, const char* label = "", const char* title = "Title") {
    // The callback is null because the tests call the commands directly; the button only carries
    // the tag, label and title they read.
    return CityEditButton(label, "", "", tag, title, nullptr);
  }
  // Texts are added to the end of the queue, and those a command does not ask for stay there until
  // cleared.
  static void answer(std::initializer_list<const char*> texts) {
    for (const char* t : texts) city_edit_menu.scripted.texts.emplace_back(std::string(t));
  }
  std::vector<std::string> answers;
  std::vector<plat::OpenFileRequest> requests;
  std::vector<std::string> boxes;

 private:
  plat::FileDialogResponder previous_dialog_;
  plat::MessageBoxResponder previous_box_;
};

TEST_F(CityEditCommandTest, NewCityIsMadeAndShownWithinTheSizeLimits) {
  const i32 before = city_array.size();
  CityEditButton b = button(0);
  // No answer: nothing made.
  edit_new_city(&b);
  EXPECT_EQ(city_array.size(), before);
  // The limits are tried just outside each end: 0 is one below the smallest side and 4097 one
  // above the largest.
  answer({"0", "30"});
  edit_new_city(&b);
  answer({"40", "4097"});
  edit_new_city(&b);
  EXPECT_EQ(city_array.size(), before);
  // Two messages for three calls: the call without answers ended silently.
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0], "A city is 1 to 4096 tiles a side, not 0 x 30.");
  answer({"40", "30"});
  edit_new_city(&b);
  ASSERT_EQ(city_array.size(), before + 1);
  // Cities are numbered from 1, so after one is added the newest is at before + 1.
  EXPECT_EQ(city_view.get_city(), city_array[before + 1]);
  // The new city is removed and the view goes back to the one it showed, so later steps do not
  // meet a deleted city.
  city_array.del(before + 1);
  city_view.set_city(record);
}

TEST_F(CityEditCommandTest, TerrainFromABitmapSetsTheCornersItCovers) {
  // Stored rows go bottom up: stored row y is picture row 2 - y.
  const u8 grey[3][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 255}};
  // Equal red, green and blue make each pixel a pure grey, so the height does not depend on how
  // the channels are weighed.
  std::vector<u8> rgba;
  for (const auto& row : grey)
    for (u8 v : row) rgba.insert(rgba.end(), {v, v, v, 255});
  const std::vector<u8> bmp = kvtools::encode_bmp(3, 3, rgba.data());
  ASSERT_TRUE(plat::write_file_atomic("TERRAIN.BMP", bmp.data(), bmp.size()));
  City& c = city();
  // This corner lies beyond the 3 x 3 bitmap and must come through unchanged.
  const float far_corner = c.corner(c.size_x, c.size_y)->height;
  answers = {"TERRAIN.BMP"};
  // The answers are the heights for black and white. Over 0 to 510 each grey step is worth 2, so
  // grey 10 gives 20 and 255 gives 510. Corner (0, 0) takes grey[2][0], which is 70, and ends at
  // 140.
  answer({"0", "510"});
  CityEditButton b = button(0);
  edit_terrain_from_bmp(&b);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "(^_^) Load Terrain From Bmp (^_^)");
  EXPECT_EQ(requests[0].filters[0], std::make_pair(std::string("Bitmap (*.bmp)"), std::string("*.bmp")));
  for (i32 y = 0; y < 3; ++y)
    for (i32 x = 0; x < 3; ++x) EXPECT_FLOAT_EQ(c.corner(x, y)->height, 2.0f * grey[2 - y][x]) << x << "," << y;
  EXPECT_FLOAT_EQ(c.corner(c.size_x, c.size_y)->height, far_corner);
  // A city has one more corner than tiles on each side, and the bitmap covers 9 of them: 4 x 4
  // tiles would have 25 corners and leave 16 outside. The product is taken in 64 bits so that a
  // large city cannot overflow it.
  const i64 outside = (i64(c.size_x) + 1) * (c.size_y + 1) - 9;
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], std::to_string(outside) + " corners lie outside the bitmap and keep their height.");
}

TEST_F(CityEditCommandTest, ABitmapThatDoesNotFitItsFileIsRefused) {
  const std::vector<u8> good = kvtools::encode_bmp(3, 3, std::vector<u8>(36, 9).data());
  struct Case {
    // This names the case and is also the phrase searched for in the message, so the two must be
    // changed together.
    const char* what;
    std::vector<u8> bytes;
  };
  // A bitmap's two headers take 14 + 40 = 54 bytes, so 40 bytes end inside them. Dropping the last
  // 4 bytes keeps the headers whole but leaves the last row short.
  std::vector<Case> cases = {{"shorter than a bitmap's headers", std::vector<u8>(good.begin(), good.begin() + 40)},
                             {"pixel rows do not fit", std::vector<u8>(good.begin(), good.end() - 4)}};
  std::vector<u8> bits = good;
  // Byte 28 is the low byte of the bit count: 14 bytes of file header, then 14 into the info
  // header.
  bits[28] = 4;  // four bits a pixel
  cases.push_back({"bit count", bits});
  const float before = city().corner(0, 0)->height;
  for (const Case& k : cases) {
    ASSERT_TRUE(plat::write_file_atomic("BAD.BMP", k.bytes.data(), k.bytes.size()));
    // Messages pile up, so they are cleared for each file to let the count of 1 below hold.
    city_edit_menu.messages.clear();
    answers = {"BAD.BMP"};
    answer({"0", "510"});
    CityEditButton b = button(0);
    edit_terrain_from_bmp(&b);
    ASSERT_EQ(messages().size(), 1u) << k.what;
    EXPECT_NE(messages()[0].find(k.what), std::string::npos) << messages()[0];
    EXPECT_EQ(city_edit_menu.scripted.texts.size(), 2u);  // nothing was asked
    // The two unused heights would otherwise still be queued for the next file, and its count
    // would be 4.
    city_edit_menu.scripted.clear();
  }
  EXPECT_FLOAT_EQ(city().corner(0, 0)->height, before);
  // A pick outside the working folder is refused before any read.
  city_edit_menu.messages.clear();
  answers = {"..\\TERRAIN.BMP"};
  CityEditButton b = button(0);
  edit_terrain_from_bmp(&b);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("outside the working folder"), std::string::npos);
}

TEST_F(CityEditCommandTest, ActorClassGroupsAreShownAndHiddenTogether) {
  // The group's first kind starts hidden, so the first toggle has to show the group and the second
  // to hide it.
  kind_visible[28] = 0;
  CityEditButton b = button(28, "Lamps");
  edit_toggle_actor_classes(&b);
  // Tag 28 stands for the ten kinds 28 to 37, and all of them take the same value.
  for (i32 k = 28; k <= 37; ++k) EXPECT_EQ(kind_visible[k], 1) << k;
  edit_toggle_actor_classes(&b);
  for (i32 k = 28; k <= 37; ++k) EXPECT_EQ(kind_visible[k], 0) << k;
  // The first kind past the group keeps its value, which guards the upper bound.
  EXPECT_EQ(kind_visible[38], 1);
  EXPECT_EQ(messages(), std::vector<std::string>({"Lamps shown", "Lamps hidden"}));
  // Tag 3 starts no group, so the command leaves no third message.
  CityEditButton other = button(3);
  edit_toggle_actor_classes(&other);
  EXPECT_EQ(messages().size(), 2u);
}

TEST_F(CityEditCommandTest, EmittersTakeTheTypeAndANonNegativeWeight) {
  const u16 marked = walker_emitter_array.add(u16(record), 100, 100);
  const u16 plain = walker_emitter_array.add(u16(record), 200, 100);
  // The flag marks an emitter as selected; the plain one shows that the others are left alone.
  walker_emitter_array[marked]->f.flag = 1;
  CityEditButton weight = button(0, "", "Weight");
  // A negative weight is stored as 0, both as the editor's own value and in the marked emitter.
  // The field is unsigned, so -5 kept as it is would become a huge weight.
  answer({"-5"});
  edit_emitter_weight(&weight);
  EXPECT_EQ(city_view.editor.emitter_weight, 0u);
  EXPECT_EQ(walker_emitter_array[marked]->f.capacity_weight, 0u);
  EXPECT_EQ(walker_emitter_array[plain]->f.capacity_weight, WalkerEmitter::kDefaultWeight);
  answer({"250"});
  edit_emitter_weight(&weight);
  EXPECT_EQ(walker_emitter_array[marked]->f.capacity_weight, 250u);
  // The type comes from the button's tag, while the weight above was typed in the panel.
  CityEditButton type = button(WalkerEmitter::kTourist);
  edit_emitter_type(&type);
  EXPECT_EQ(city_view.editor.emitter_type, WalkerEmitter::kTourist);
  EXPECT_EQ(walker_emitter_array[marked]->f.type, WalkerEmitter::kTourist);
  EXPECT_EQ(walker_emitter_array[plain]->f.type, WalkerEmitter::kResidential);
  walker_emitter_array.del(plain);
  walker_emitter_array.del(marked);
}

TEST_F(CityEditCommandTest, BoundaryPlanesAreAddedSelectedAndDeletedWithAClampedSelection) {
  // The view is aimed at ground point (4000, 4000), which the new planes are checked against
  // below.
  look_down(4000, 4000, 3000);
  City& c = city();
  const i16 before = c.boundary_plane_count();
  CityEditButton b = button(0);
  edit_new_boundary_plane(&b);
  edit_new_boundary_plane(&b);
  ASSERT_EQ(c.boundary_plane_count(), before + 2);
  // Planes are numbered from 1 and the newest is selected; 0 means that none is.
  EXPECT_EQ(city_view.editor.boundary_plane, before + 2);
  // The plane passes through the ground under the screen's middle.
  const PlaneEq& p = *c.get_boundary_plane(before + 2);
  // The normal must have length 1 for the plane equation to give a true distance, as the next
  // check needs.
  EXPECT_NEAR(std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c), 1.0f, 1e-4f);
  EXPECT_NEAR(plane_dot_coord(p, D3DVECTOR{4000, 4000, 0}), 0.0f, 2.0f);
  EXPECT_EQ(messages().back(), "A new boundary plane is created.");
  // The last plane was selected, so its number no longer exists after the deletion. The selection
  // drops from before + 2 to before + 1.
  edit_delete_boundary_plane(&b);
  EXPECT_EQ(c.boundary_plane_count(), before + 1);
  EXPECT_EQ(city_view.editor.boundary_plane, before + 1);
  EXPECT_EQ(messages().back(), "The selected boundary plane is deleted.");
  // Selecting the last plane in each round makes every call delete one, which is what ends the
  // loop.
  while (c.boundary_plane_count() > 0) {
    city_view.editor.boundary_plane = c.boundary_plane_count();
    edit_delete_boundary_plane(&b);
  }
  EXPECT_EQ(city_view.editor.boundary_plane, 0);
  edit_delete_boundary_plane(&b);  // none selected: nothing
  EXPECT_EQ(c.boundary_plane_count(), 0);
}

TEST_F(CityEditCommandTest, SelectedDecorAreDeletedOrDeselected) {
  std::vector<Decor*> all;
  for (u32 n : city().decors)
    if (Decor* d = decor_array[n]) all.push_back(d);
  ASSERT_GE(all.size(), 3u);
  const size_t count = city().decors.size();
  all[0]->tint = all[1]->tint = all[2]->tint = 1;
  // The number is kept so that the decor can be looked up again after the deletion instead of
  // trusting its pointer.
  const u32 kept = all[2]->number;
  CityEditButton b = button(0);
  all[2]->tint = 1;
  // Deselecting is run over a mix of selected and unselected decor; a tint of 1 marks a selected
  // one.
  all[0]->tint = 0;
  edit_deselect_decor(&b);
  EXPECT_EQ(all[1]->tint, 0);
  EXPECT_EQ(city_view.editor.decor.selected, 0);
  // Only two are selected again. The third survives the deletion only if the deselection above
  // reached it too.
  all[0]->tint = all[1]->tint = 1;
  edit_delete_selected_decor(&b);
  EXPECT_EQ(city().decors.size(), count - 2);
  EXPECT_EQ(messages().back(), "2 decor(s) deleted.");
  EXPECT_NE(decor_array[kept], nullptr);
}

TEST_F(CityEditCommandTest, DecorModelsAreChosenReplacedAndReTextured) {
  CityEditButton b = button(0);
  answers = {"MODEL\\EXTERIOR\\DECOR\\FOUNTAIN1.SMO"};
  edit_choose_decor_model(&b);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "(^_^) Load SMO / BDM (^_^)");
  EXPECT_EQ(requests[0].initial_folder, "MODEL\\EXTERIOR\\DECOR\\");
  DecorInfo* fountain = city_view.editor.decor.model;
  ASSERT_NE(fountain, nullptr);
  // The model's name is the file name without folder and extension.
  EXPECT_STREQ(fountain->name, "FOUNTAIN1");
  // Two selected decor of different models cannot share a new texture.
  std::vector<Decor*> all;
  for (u32 n : city().decors)
    if (Decor* d = decor_array[n]) all.push_back(d);
  // The loop does not stop at a match, so other ends as the last decor whose model differs from
  // the first one's.
  Decor* other = nullptr;
  for (Decor* d : all)
    if (d->info != all[0]->info) other = d;
  ASSERT_NE(other, nullptr);
  all[0]->tint = other->tint = 1;
  edit_decor_texture(&b);
  EXPECT_EQ(messages().back(), "Not all selected decor use the same file, unable to change texture~!!");
  // The count is still 1: the mixed selection is refused before a file dialog opens.
  EXPECT_EQ(requests.size(), 1u);
  // Replaced: the selected decor become fountains where they stood.
  const float x = other->x, y = other->y;
  const size_t count = city().decors.size();
  answers = {"MODEL\\EXTERIOR\\DECOR\\FOUNTAIN1.SMO"};
  edit_replace_decor_model(&b);
  EXPECT_EQ(city().decors.size(), count);
  bool moved = false;
  // Exact comparison of the floats is meant here: the replacement must take over the position
  // unchanged, not recompute it.
  for (u32 n : city().decors)
    if (const Decor* d = decor_array[n]; d && d->info == fountain && d->x == x && d->y == y) moved = true;
  EXPECT_TRUE(moved);
  EXPECT_EQ(city_view.editor.decor.selected, 0);
  // A model outside the working folder is refused.
  answers = {"..\\FOUNTAIN1.SMO"};
  edit_choose_decor_model(&b);
  EXPECT_NE(messages().back().find("outside the working folder"), std::string::npos);
  // A refused pick leaves the model chosen earlier in place.
  EXPECT_EQ(city_view.editor.decor.model, fountain);
}

TEST_F(CityEditCommandTest, TheShadowChooserGivesThePickedRecordToTheSelectedModels) {
  CityEditButton b = button(0), other = button(2);
  // Tag 2 opens nothing, while tag 0 opens the chooser for the city.
  edit_shadow_chooser(&other);
  EXPECT_FALSE(city_edit_menu.chooser.open);
  edit_shadow_chooser(&b);
  ASSERT_TRUE(city_edit_menu.chooser.open);
  EXPECT_EQ(city_edit_menu.chooser.title, "SHADOW");
  EXPECT_EQ(city_edit_menu.chooser.callback, &edit_shadow_pick_city);
  EXPECT_FLOAT_EQ(city_edit_menu.chooser.scale, 0.5f);
  ASSERT_GE(shadow_res.count(), 1);
  Decor* d = decor_array[city().decors.front()];
  ASSERT_TRUE(d && d->info);
  d->tint = 1;
  // Shadow records are numbered from 1 and 0 means no shadow, so a pick is sure to show as a
  // change.
  d->info->shadow = 0;
  // A frame without a click keeps the chooser open.
  hover(0, 0);
  EXPECT_EQ(edit_shadow_pick_city(7, 0), 1);
  EXPECT_TRUE(city_edit_menu.chooser.open);
  const ShadowInfo& s = shadow_res[1];
  // The sheet is drawn at half size from (40, 40), so a record's middle is at 40 + (left + right)
  // / 2 * 0.5. With left 20 and right 60 that gives 40 + 80 / 4 = 60.
  const i32 x = 40 + (s.left + s.right) / 4, y = 40 + (s.top + s.bottom) / 4;
  // Records may overlap on the sheet, so the expected one is worked out instead of taken to be
  // record 1; where several hold the point, the last wins.
  i16 expected = 0;
  for (i32 id = 1; id <= shadow_res.count(); ++id) {
    const ShadowInfo& r = shadow_res[id];
    // This turns a sheet coordinate into a screen one: 20 becomes 50 and 60 becomes 70.
    auto at = [](i16 v) { return i16(float(v) * 0.5f + 40.0f); };
    if (x >= at(r.left) && x <= at(r.right) && y >= at(r.top) && y <= at(r.bottom)) expected = r.id;
  }
  press(x, y);
  // The callback still answers 1 in the frame of the pick, although it closes the chooser.
  EXPECT_EQ(edit_shadow_pick_city(7, 0), 1);
  EXPECT_EQ(d->info->shadow, expected);
  EXPECT_NE(expected, 0);
  EXPECT_FALSE(city_edit_menu.chooser.open);
  // Without a place the place's callback answers 0.
  EXPECT_EQ(edit_shadow_pick_place(7, 0), 0);
  // The decor is still selected, so clearing the shadow and setting its width act on the same
  // model.
  edit_clear_shadow(&b);
  EXPECT_EQ(d->info->shadow, 0);
  answer({"64"});
  edit_shadow_width(&b);
  EXPECT_FLOAT_EQ(d->info->shadow_width, 64.0f);
  d->tint = 0;
}

TEST_F(CityEditCommandTest, BoxesCameraAndAllDecorGo) {
  City& c = city();
  const float box[6] = {0, 0, 0, 10, 10, 10};
  // Two equal boxes differ only in the flag, so the first command can tell them apart by nothing
  // else.
  const i32 marked = city_box_array.add(u16(record), box), plain = city_box_array.add(u16(record), box);
  city_box_array[marked]->flag = 1;
  CityEditButton b = button(0);
  edit_delete_marked_boxes(&b);
  EXPECT_EQ(city_box_array[marked], nullptr);
  EXPECT_NE(city_box_array[plain], nullptr);
  edit_delete_all_boxes(&b);
  EXPECT_EQ(c.city_box_count(), 0);
  // The overview: the city's middle from 10,000 away, straight down.
  edit_camera_overview(&b);
  ASSERT_NE(city_view.cam_man, nullptr);
  const Camera3D& to = city_view.cam_man->to;
  // The middle is half the side, so 128 a tile means tiles of 256 units: 40 tiles put it at 5120.
  EXPECT_FLOAT_EQ(to.x, float(c.size_x) * 128.0f);
  EXPECT_FLOAT_EQ(to.y, float(c.size_y) * 128.0f);
  // Straight down is a quarter turn, pi / 2.
  EXPECT_NEAR(to.v_dir, 1.5707963f, 1e-5f);
  EXPECT_FLOAT_EQ(to.dist, 10000.0f);
  // Every decor goes once the player agrees.
  ASSERT_FALSE(c.decors.empty());
  edit_delete_all_decor(&b);
  EXPECT_TRUE(c.decors.empty());
  // One question in the whole test: deleting the boxes and moving the camera asked nothing.
  EXPECT_EQ(boxes.size(), 1u);
  edit_delete_all_decor(&b);  // none left: nothing asked
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(CityEditCommandTest, ACityIsSavedAndLoadedBackThroughTheCommands) {
  // The first and last values are distinctive, so the box can be recognised in the loaded city.
  const float box[6] = {10, 20, 30, 400, 500, 600};
  city_box_array.add(u16(record), box);
  CityEditButton save = button(0);
  // The name is given without an extension; the dialog's default one turns it into EDITED.MAP.
  answers = {"CITY\\EDITED"};
  edit_save_city_file(&save);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "(^_^) Save CityFile (^_^)");
  EXPECT_EQ(requests[0].initial_folder, "CITY\\");
  EXPECT_EQ(requests[0].default_extension, "MAP");
  ASSERT_TRUE(plat::file_exists("CITY\\EDITED.MAP"));
  // The saved file joins the list under its bare name, without the folder. The load below depends
  // on this, since it refuses files that are not listed.
  ASSERT_GT(city_file_array.find_file("EDITED.MAP"), 0);
  // A new file is made after asking, and saving over it asks too.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("create it"), std::string::npos);
  answers = {"CITY\\EDITED.MAP"};
  edit_save_city_file(&save);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("already exists"), std::string::npos);
  // Loaded as a new city: its own boxes come with it.
  const i32 cities = city_array.size();
  answers = {"CITY\\EDITED.MAP"};
  // The tag wraps to 0xFFFFFFFF, and with it the load adds a city. The button's title becomes the
  // dialog's title here, whereas saving uses a fixed one.
  CityEditButton load = button(u32(-1), "", "Load City");
  edit_load_city_file(&load);
  EXPECT_EQ(requests.back().title, "Load City");
  ASSERT_EQ(city_array.size(), cities + 1);
  City* loaded = city_array[cities + 1];
  EXPECT_EQ(city_view.get_city(), loaded);
  bool found = false;
  // The loaded city has box numbers of its own, so the box is found by its values and not by the
  // number it was added under.
  for (u16 n : loaded->city_boxes)
    if (const CityBox* k = city_box_array[n]) found |= k->box[0] == 10 && k->box[5] == 600;
  EXPECT_TRUE(found);
  // A file not in the list is not loaded.
  answers = {"CITY\\NOPE.MAP"};
  edit_load_city_file(&load);
  EXPECT_EQ(city_array.size(), cities + 1);
  EXPECT_EQ(messages().back(), "\"CITY\\NOPE.MAP\" is not in the city file list.");
  city_array.del(cities + 1);
  city_view.set_city(record);
}

TEST_F(CityEditCommandTest, LightValuesAndColourComeFromThePanel) {
  Scene* s = city_view.get_scene();
  ASSERT_NE(s, nullptr);
  Light3D* l = s->add_light();
  l->set_type(Light3D::kPoint);
  // Lights are counted from 0, unlike cities and planes, so the newest is at count - 1.
  city_view.editor.light = s->get_light_count() - 1;
  struct Case {
    u32 tag;
    float Light3D::*field;
  };
  // One text is used up per call, in the order of the tags below: 1 sets position.x, 5 the pitch,
  // 6 the range and 7 the intensity.
  answer({"11.5", "0.25", "300", "0.75"});
  for (u32 tag : {1u, 5u, 6u, 7u}) {
    CityEditButton b = button(tag);
    edit_city_light_value(&b);
  }
  EXPECT_FLOAT_EQ(l->position.x, 11.5f);
  EXPECT_FLOAT_EQ(l->pitch, 0.25f);
  EXPECT_FLOAT_EQ(l->range, 300.0f);
  EXPECT_FLOAT_EQ(l->intensity, 0.75f);
  EXPECT_EQ(l->enabled, 1);
  // Colours have a queue of their own, apart from the texts.
  city_edit_menu.scripted.colours.push_back(ColorRGBA(1, 2, 3, 255).value());
  CityEditButton b = button(0);
  edit_city_light_colour(&b);
  EXPECT_EQ(l->color.value(), ColorRGBA(1, 2, 3, 255).value());
  s->remove_light(l);
}

TEST_F(CityEditCommandTest, DeveloperMenuValuesStayAndSwitchesFlip) {
  const float near_clip = city_view.near_clip, far_clip = city_view.far_clip;
  const u32 weight = city_view.editor.emitter_weight;
  // Nothing is scripted for the panel, so each edit gets no answer and must keep the old value.
  for (i32 entry : {1, 2, 3, 4, 5, 6, 7, 8, 11}) cityedit::dev_edit_value({entry, 0});
  cityedit::dev_edit_integer({1, 0});
  EXPECT_EQ(city_view.near_clip, near_clip);
  EXPECT_EQ(city_view.far_clip, far_clip);
  EXPECT_EQ(city_view.editor.emitter_weight, weight);
  const u8 grid = city_view.grid_display, info = city_view.info_enabled, snap = city_view.editor.decor_snap,
           fps = sys.fps_report;
  for (i32 entry : {1, 2, 3, 4, 5}) cityedit::dev_flip_switch({entry, 0});
  // The switches hold 0 or 1, so ^ 1 gives the flipped value whichever one the test began with.
  EXPECT_EQ(city_view.grid_display, grid ^ 1);
  EXPECT_EQ(city_view.info_enabled, info ^ 1);
  EXPECT_EQ(city_view.editor.decor_snap, snap ^ 1);
  EXPECT_EQ(sys.fps_report, fps ^ 1);
  // A second flip brings the first value back.
  for (i32 entry : {1, 2, 4, 5}) cityedit::dev_flip_switch({entry, 0});
  EXPECT_EQ(city_view.grid_display, grid);
  EXPECT_EQ(sys.fps_report, fps);
  // The second number is the view mode to switch to.
  cityedit::dev_apply_view({0, 10});
  EXPECT_EQ(city_view.current_mode().get(), 10);
}

}  // namespace

namespace {

// The plane that holds an actor's geometry (its model's, while shared).
const Plane& geometry_of(const Actor& a) {
  // A sharing plane without a source falls back to itself, so the result is always a valid plane
  // as long as the actor has one.
  return a.plane->shares_geometry && a.plane->geometry_source ? *a.plane->geometry_source : *a.plane;
}

// Decor with a live actor of plain vertices, in the city's order.
std::vector<Decor*> mergeable_decor(City& c, size_t n) {
  // Missing actors are made on the way, because the format and triangles can only be read from a
  // live one. Format 1 means PlaneVertex1 records, which the merge test casts to. Fewer than n may
  // come back, so callers check the size.
  std::vector<Decor*> out;
  for (u32 k : c.decors) {
    Decor* d = decor_array[k];
    if (d && !d->actor) city_view.make_decor_actor(*d);
    const Actor* a = d && d->actor ? view_actor_list[i32(d->actor)] : nullptr;
    if (a && a->plane && a->plane->vertex_format == 1 && geometry_of(*a).triangle_count > 0 && out.size() < n)
      out.push_back(d);
  }
  return out;
}

}  // namespace

TEST_F(CityEditCommandTest, SelectedDecorMergeIntoOneModelStandingAtTheCornerOfTheirBox) {
  // Any decor left selected would join the merge and upset the counts below.
  for (u32 n : city().decors)
    if (Decor* d = decor_array[n]) d->tint = 0;
  std::vector<Decor*> picked = mergeable_decor(city(), 2);
  ASSERT_EQ(picked.size(), 2u);
  // The world-space box and vertex count the merge must give.
  Vector3 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
  i32 vertices = 0;
  std::vector<u32> numbers;
  for (Decor* d : picked) {
    d->tint = 1;
    numbers.push_back(d->number);
    const Actor* a = view_actor_list[i32(d->actor)];
    const Plane& g = geometry_of(*a);
    Matrix4 world;
    a->get_world_matrix(world);
    // The vertices are moved to world space in a copy; the originals may be shared with other
    // decor of the same model.
    std::vector<u8> records(size_t(g.vertex_count) * sizeof(PlaneVertex1));
    std::memcpy(records.data(), g.get_vertex_data(), records.size());
    transform_vertex_records(records.data(), g.vertex_count, 1, world);
    const auto* v = reinterpret_cast<const PlaneVertex1*>(records.data());
    for (i32 i = 0; i < g.vertex_count; ++i) {
      low.x = std::min(low.x, v[i].position.x), high.x = std::max(high.x, v[i].position.x);
      low.y = std::min(low.y, v[i].position.y), high.y = std::max(high.y, v[i].position.y);
      low.z = std::min(low.z, v[i].position.z), high.z = std::max(high.z, v[i].position.z);
    }
    vertices += g.vertex_count;
  }
  const size_t count = city().decors.size();
  CityEditButton b = button(0);
  edit_merge_decor(&b);
  ASSERT_FALSE(messages().empty());
  const std::string said = messages().back();
  // A search that may only match at position 0 tests that the message begins with this text.
  ASSERT_EQ(said.rfind("File MODEL\\EXTERIOR\\DECOR\\", 0), 0u) << said;
  // The path is what remains after the 5 characters of "File " and the last 6 of the message are
  // taken off.
  const std::string path = said.substr(5, said.size() - 5 - 6);
  // Only the length is compared, so the name itself may differ.
  EXPECT_EQ(path.size(), std::string("MODEL\\EXTERIOR\\DECOR\\0000000S.SMO").size());
  EXPECT_TRUE(plat::file_exists(path.c_str()));
  // The two are gone; one selected decor of the new model stands at the
  // box's low corner, its actor made.
  EXPECT_EQ(city().decors.size(), count - 1);
  Decor* merged = decor_array[city().decors.back()];
  ASSERT_NE(merged, nullptr);
  // The merged decor may be given one of the freed numbers, so finding it there is fine.
  for (u32 n : numbers) EXPECT_TRUE(decor_array[n] == nullptr || decor_array[n] == merged);
  ASSERT_NE(merged->info, nullptr);
  EXPECT_EQ("MODEL\\EXTERIOR\\DECOR\\" + std::string(merged->info->name) + ".SMO", path);
  EXPECT_EQ(merged->tint, 1);
  EXPECT_NEAR(merged->x, low.x, 1e-3f);
  EXPECT_NEAR(merged->y, low.y, 1e-3f);
  EXPECT_NEAR(merged->z, low.z, 1e-3f);
  EXPECT_NE(merged->actor, 0u);
  // Read back through the model loader: every vertex, the box from zero.
  ActorDef* model = merged->info->get_model();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->model, nullptr);
  const Plane* plane = model->model->base_plane();
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->vertex_count, vertices);
  const auto* v = reinterpret_cast<const PlaneVertex1*>(plane->get_vertex_data());
  float min_x = 1e30f, max_x = -1e30f;
  for (i32 i = 0; i < plane->vertex_count; ++i)
    min_x = std::min(min_x, v[i].position.x), max_x = std::max(max_x, v[i].position.x);
  // The vertices are stored relative to the corner where the decor stands. With a box from x 100
  // to 130 the decor is at 100 and its vertices run from 0 to 30.
  EXPECT_NEAR(min_x, 0, 1e-3f);
  EXPECT_NEAR(max_x, high.x - low.x, 1e-2f);
  cityedit::Target t;
  ASSERT_TRUE(cityedit::target_of(0, t));
  // The merged decor and its file are both removed; the next test expects no merged file to be
  // there.
  t.erase(*merged);
  plat::delete_file(path.c_str());
}

TEST_F(CityEditCommandTest, AMergeNeedsTwoDecorARoomyModelAndTheDecorFolder) {
  for (u32 n : city().decors)
    if (Decor* d = decor_array[n]) d->tint = 0;
  std::vector<Decor*> picked = mergeable_decor(city(), 2);
  ASSERT_EQ(picked.size(), 2u);
  const size_t count = city().decors.size();
  CityEditButton automatic = button(2);
  edit_merge_decor(&automatic);
  EXPECT_EQ(messages().back(), "No decor is selected.");
  picked[0]->tint = 1;
  edit_merge_decor(&automatic);
  EXPECT_EQ(messages().back(), "Only one decor is selected.");
  EXPECT_EQ(city().decors.size(), count);
  EXPECT_EQ(decor_array[picked[0]->number], picked[0]);
  // A model saved outside the decor tree is refused before anything goes.
  picked[1]->tint = 1;
  CityEditButton asked = button(1);
  answers = {"MODEL\\MERGED.SMO"};
  edit_merge_decor(&asked);
  // This is the first dialog of the test: the two refusals above came before any file was asked
  // for.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "(^_^) Save models as SMO (^_^)");
  EXPECT_EQ(requests[0].initial_folder, "MODEL\\EXTERIOR\\DECOR\\");
  EXPECT_NE(messages().back().find("is not in MODEL\\EXTERIOR\\DECOR\\"), std::string::npos);
  EXPECT_FALSE(plat::file_exists("MODEL\\MERGED.SMO"));
  // Past 65,535 vertices: refused, the decor stay as they were.
  Actor* big = view_actor_list[i32(picked[1]->actor)];
  // The plane gets geometry of its own first, or the added vertices would go into the model that
  // other decor share.
  big->plane->unshare();
  // This fills the plane to its limit, so whatever the other decor adds takes the sum past it.
  big->plane->add_vertices(Plane::kMaxVertices - big->plane->vertex_count, 0);
  edit_merge_decor(&automatic);
  EXPECT_NE(messages().back().find("would pass 65535 vertices"), std::string::npos);
  EXPECT_EQ(city().decors.size(), count);
  EXPECT_EQ(decor_array[picked[0]->number], picked[0]);
  EXPECT_EQ(decor_array[picked[1]->number], picked[1]);
  EXPECT_FALSE(plat::file_exists("MODEL\\EXTERIOR\\DECOR\\0000000S.SMO"));
  // The selection is undone, and picked[1], whose actor carries the enlarged plane, is handed to
  // release.
  picked[0]->tint = picked[1]->tint = 0;
  cityedit::Target t;
  ASSERT_TRUE(cityedit::target_of(0, t));
  t.release(*picked[1]);
}
