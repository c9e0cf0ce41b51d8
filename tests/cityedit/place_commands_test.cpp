// The editor's place commands on places of the place view: the scene
// script and the camera script as written, the floor, lights, curves and
// the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cityedit/city_edit_commands.h"
#include "cityedit/scene_script.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "view/place_fixture.h"
#include "world/city/city_edit_button.h"
#include "world/city/city_edit_menu.h"
#include "world/city/curve.h"
#include "world/firm/item_set.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"

namespace {

// The saved script is compared with these byte for byte, so the CR LF pairs and the tabs are part
// of what is tested.
const std::string kHead = "\"Script\"\r\n{\r\n\tinit\r\n\t{\r\n";
const std::string kTail = "\t}\r\n}\r\n";

// Stands in for the person at the editor. The file dialog hands back `pick` and the message boxes
// answer Yes, while `requests` keeps what the file dialog was asked. Prompts take their texts from
// the queue that answer() fills.
class PlaceEditCommandTest : public placetest::PlaceSuite {
 protected:
  PlaceEditCommandTest() : PlaceSuite("cityedit_place") {}
  // The base SetUp has to run first because entered() is asked straight after it. When the suite
  // was not entered, no responder is installed, and TearDown tests the same condition before it
  // restores them.
  void SetUp() override {
    PlaceSuite::SetUp();
    if (!entered()) return;
    place_edit_menu.messages.clear();
    place_edit_menu.scripted.clear();
    // An empty `pick` returns false, which is how a test cancels the dialog. The lambda holds
    // `this`, so it must be replaced before the fixture is destroyed.
    previous_dialog_ = plat::set_file_dialog_responder([this](const plat::OpenFileRequest& r, std::string& picked) {
      requests.push_back(r);
      picked = pick;
      return !pick.empty();
    });
    // Commands that ask before they delete go ahead under this answer, as edit_delete_all_curves
    // does below.
    previous_box_ = plat::set_message_box_responder([](const plat::MessageBoxCall&) { return plat::IDYES; });
  }
  // The responders and the menu's queues live outside the fixture. Answers left unused by one test
  // would otherwise be taken by the prompts of the next.
  void TearDown() override {
    if (entered()) {
      plat::set_file_dialog_responder(previous_dialog_);
      plat::set_message_box_responder(previous_box_);
      place_edit_menu.messages.clear();
      place_edit_menu.scripted.clear();
    }
    PlaceSuite::TearDown();
  }
  // The bytes are returned unchanged, CR LF included. A file that cannot be read marks the test as
  // failed but does not stop it.
  static std::string read(const char* path) {
    std::vector<u8> bytes;
    EXPECT_TRUE(plat::read_whole_file(path, bytes)) << path;
    return std::string(bytes.begin(), bytes.end());
  }
  // The scene script the command writes for the shown place.
  std::string saved_scene() {
    // The file is deleted before the command runs, so text from an earlier call cannot pass for a
    // new result. An empty string therefore means that the command wrote no file.
    pick = "SCRIPT\\RPG\\SCENE.TXT";
    plat::delete_file(pick.c_str());
    CityEditButton b("", "", "", 0, nullptr, nullptr);
    edit_save_scene_script(&b);
    return plat::file_exists(pick.c_str()) ? read(pick.c_str()) : std::string();
  }
  // Texts are added at the end of the queue and used in order: {"12", "8"} answers the width
  // prompt first and the height prompt second.
  static void answer(std::initializer_list<const char*> texts) {
    for (const char* t : texts) place_edit_menu.scripted.texts.emplace_back(std::string(t));
  }
  std::string pick;
  std::vector<plat::OpenFileRequest> requests;

 private:
  plat::FileDialogResponder previous_dialog_;
  plat::MessageBoxResponder previous_box_;
};

TEST_F(PlaceEditCommandTest, AnEmptyPlaceIsTheHeadSevenBlankLinesAndTheTail) {
  show_new_place();
  EXPECT_EQ(saved_scene(), kHead + std::string("\r\n\r\n\r\n\r\n\r\n\r\n\r\n") + kTail);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "(^_^) Save Scene (^_^)");
  EXPECT_EQ(requests[0].initial_folder, "SCRIPT\\RPG\\");
  EXPECT_EQ(requests[0].default_extension, "TXT");
  // Without a place nothing is asked.
  place_view.place_floor = 0;
  CityEditButton b("", "", "", 0, nullptr, nullptr);
  edit_save_scene_script(&b);
  // The count staying at 1 shows that the command gave up before it opened the dialog.
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(PlaceEditCommandTest, SetsItemsLightsDecorCurvesAndAreasAreWrittenAsTheirStatements) {
  Place& p = show_new_place();
  const i32 set = place_view.add_set("TABLE4", "E", 30, 30);
  ASSERT_GT(set, 0);
  // The placed set is looked up because its statement is written from its own rectangle, not from
  // the 30, 30 passed to add_set.
  const ItemSet& s = *item_set_array[set];
  ASSERT_GT(place_view.add_item("chair1", "W", 5, 6), 0);
  // The numbers are chosen to show the rounding: 1.5 is written as 1.50 with two decimals, while
  // the intensity 0.123456 keeps four and becomes 0.1235.
  place_view.add_light("POINT", Vector3(1.5f, 2, 3), 0.5f, 0.25f, 400, 0.123456f, 200, 10, 0);
  place_view.add_curve_straight(Vector3(1, 2, 3), Vector3(4, 5, 6));
  place_view.add_area(2, 3, 4, 5, 6);
  const std::string text = saved_scene();
  char set_line[128];
  // The set is named by its x2 and y1 corner, so these are the two numbers expected in the
  // statement.
  std::snprintf(set_line, sizeof set_line, "\t\tFUNC(\"add_set\", \"TABLE4\", \"E\", %d, %d)\r\n", s.x2, s.y1);
  EXPECT_NE(text.find(set_line), std::string::npos) << text;
  EXPECT_NE(text.find("\t\tFUNC(\"add_item\", \"CHAIR1\", \"W\", 5, 6)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t\tFUNC(\"add_light\", \"POINT\", XYZ(1.50, 2.00, 3.00), 0.50, 0.25, 400.00, 0.1235, "
                      "XYZ(200, 10, 0))\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\t\tFUNC(\"add_curve_straight\", XYZ(1.00, 2.00, 3.00), XYZ(4.00, 5.00, 6.00))\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\t\tFUNC(\"add_area\", 2, 3, 4, 5, 6)\r\n"), std::string::npos);
  // The set's members are not written as items.
  EXPECT_EQ(text.find("add_item", text.find("add_item") + 1), std::string::npos);
  // A light the script cannot name stops the command before anything is written.
  place_view.get_sector()->get_light(0)->type = 9;
  // An empty result proves that nothing was written, since saved_scene() has removed the file of
  // the earlier save.
  EXPECT_EQ(saved_scene(), "");
  ASSERT_FALSE(place_edit_menu.messages.empty());
  EXPECT_EQ(place_edit_menu.messages.back(), "The scene is not saved: light 0 is of type 9.");
  (void)p;
}

TEST_F(PlaceEditCommandTest, ResizingKeepsTheCellsAndGivesNewBorderAndInnerCells) {
  Place& p = new_place(10, 8);
  place_view.enter_place(p.floor_recno);
  // Holds the first byte of each cell, row by row, before the resize: cell (x, y) of the old floor
  // is at y * 10 + x.
  std::vector<u8> before;
  for (i32 y = 0; y < 8; ++y)
    for (i32 x = 0; x < 10; ++x) before.push_back(p.grid.at(x, y)[0]);
  answer({"12", "8"});
  CityEditButton b("", "", "", 0, nullptr, nullptr);
  edit_resize_floor(&b);
  ASSERT_EQ(p.grid_width, 12);
  ASSERT_EQ(p.grid_height, 8);
  for (i32 y = 0; y < 8; ++y) {
    // The stride stays 10, the old width, although the grid is now 12 wide. Column 9 was the right
    // border and keeps its code too.
    for (i32 x = 0; x < 10; ++x) EXPECT_EQ(p.grid.at(x, y)[0], before[size_t(y * 10 + x)]) << x << "," << y;
    // The height has not changed, so rows 0 and 7 are still border. Column 10 is new floor with
    // code 1 between them, and column 11 is the new right border with code 4 from top to bottom.
    const bool edge = y == 0 || y == 7;
    EXPECT_EQ(p.grid.at(10, y)[0], edge ? 4 : 1) << y;
    EXPECT_EQ(p.grid.at(11, y)[0], 4) << y;
  }
  EXPECT_EQ(place_edit_menu.messages.back(), "Floor resized to (12 x 8).");
  // A side below 1 changes nothing.
  answer({"0", "8"});
  edit_resize_floor(&b);
  // The width 12 left by the first resize must survive the refused one.
  EXPECT_EQ(p.grid_width, 12);
}

TEST_F(PlaceEditCommandTest, TheCameraScriptIsOneCameraStatement) {
  show_new_place();
  Camera3D c;
  place_view.view3d->get_camera(&c);
  c.x = 10, c.y = 20, c.z = 30, c.h_dir = 0.5f, c.v_dir = 0.75f, c.dist = 400;
  place_view.view3d->set_camera(&c);
  // Tag 1 writes the stored eye instead of the installed camera. Deriving it from the same camera
  // makes the expected target known.
  place_view.stored_eye = BaseView::orbit_to_eye(c);
  answer({"0"});  // the current distance kept
  pick = "SCRIPT\\RPG\\CAM.TXT";
  CityEditButton stored("", "", "", 1, nullptr, nullptr);
  edit_save_camera_script(&stored);
  const std::string line = read("SCRIPT\\RPG\\CAM.TXT");
  // The camera of the stored eye and target: the one installed, up to rounding.
  EXPECT_EQ(line, cityedit::camera_script_line(BaseView::eye_to_orbit(place_view.stored_eye)));
  // A result of 0 from rfind with position 0 means that the line starts with this text. The angles
  // and the distance are left out, since they have been through the conversion to an eye and back
  // and may be off by a rounding step.
  EXPECT_EQ(line.rfind("CAMERA(\"cam_goto\", \"PLACE_VIEW\", XYZ(10.00, 20.00, 30.00), ", 0), 0u) << line;
  // Here the camera is formatted without that conversion, so the whole line can be compared as
  // text.
  EXPECT_EQ(cityedit::camera_script_line(c),
            "CAMERA(\"cam_goto\", \"PLACE_VIEW\", XYZ(10.00, 20.00, 30.00), 0.50, 0.75, 400.00, 2000, 0.0, 0.2)\r\n");
  // Tag 0: the eye stays, the target moves along the view to the distance.
  const CameraEye eye = BaseView::orbit_to_eye(c);
  answer({"100"});
  CityEditButton here("", "", "", 0, nullptr, nullptr);
  edit_save_camera_script(&here);
  Camera3D now;
  place_view.view3d->get_camera(&now);
  // The distance goes from 400 to 100 while the eye keeps its place, so it is the target that has
  // come closer.
  EXPECT_NEAR(now.dist, 100.0f, 0.01f);
  const CameraEye moved = BaseView::orbit_to_eye(now);
  EXPECT_NEAR(moved.eye_x, eye.eye_x, 0.05f);
  EXPECT_NEAR(moved.eye_z, eye.eye_z, 0.05f);
  // No answer: nothing written.
  plat::delete_file("SCRIPT\\RPG\\CAM.TXT");
  // The answers "0" and "100" are used up, so the prompt finds the queue empty. The file was
  // deleted just before, so its absence shows that this call wrote nothing.
  edit_save_camera_script(&here);
  EXPECT_FALSE(plat::file_exists("SCRIPT\\RPG\\CAM.TXT"));
}

TEST_F(PlaceEditCommandTest, BezierJoinsMoveToTheControlsSegment) {
  show_new_place();
  // B ends where A starts; the controls either side are not in line.
  const i32 a = place_view.add_curve_bezier(Vector3(0, 0, 0), Vector3(10, 10, 0), Vector3(20, 0, 0), Vector3(30, 0, 0));
  const i32 b =
      place_view.add_curve_bezier(Vector3(-30, 0, 0), Vector3(-20, 0, 0), Vector3(-10, 10, 0), Vector3(0, 0, 0));
  auto* ca = static_cast<CurveBezier*>(curve_array[i16(a)]);
  auto* cb = static_cast<CurveBezier*>(curve_array[i16(b)]);
  // Only the start of the first curve is selected. The end of the second lies on the same point
  // and has to move with it, or the joint would come apart.
  ca->start_selected = 1;
  CityEditButton btn("", "", "", 0, nullptr, nullptr);
  edit_smooth_curve_joins(&btn);
  // The segment (10, 10)-(-10, 10): its point nearest the joint is (0, 10).
  EXPECT_FLOAT_EQ(ca->start.y, 10.0f);
  EXPECT_FLOAT_EQ(ca->start.x, 0.0f);
  EXPECT_FLOAT_EQ(cb->end.y, 10.0f);
  // Not selected: the other end stays.
  EXPECT_FLOAT_EQ(ca->end.x, 30.0f);
  edit_deselect_curve_points(&btn);
  EXPECT_FALSE(ca->any_selected());
  edit_select_all_curve_points(&btn);
  // With both curves selected, clearing this one leaves the first as the only curve to delete.
  cb->select_none();
  edit_delete_selected_curves(&btn);
  // The slot is emptied and not filled by a later curve, so the second curve keeps its number.
  // `ca` must not be used from here on.
  EXPECT_EQ(curve_array[i16(a)], nullptr);
  EXPECT_NE(curve_array[i16(b)], nullptr);
}

TEST_F(PlaceEditCommandTest, TheFlippedCameraMovesInASecond) {
  show_new_place();
  Camera3D c;
  place_view.view3d->get_camera(&c);
  c.x = 100, c.y = 50, c.z = 0, c.h_dir = 1.0f, c.v_dir = 0.6f, c.dist = 500;
  place_view.view3d->set_camera(&c);
  CityEditButton b("", "", "", 0, nullptr, nullptr);
  edit_flip_place_camera(&b);
  ASSERT_NE(place_view.cam_man, nullptr);
  // The duration is in milliseconds.
  EXPECT_EQ(place_view.cam_man->duration, 1000);
  const CameraEye from = BaseView::orbit_to_eye(c), to = BaseView::orbit_to_eye(place_view.cam_man->to);
  EXPECT_NEAR(to.eye_x, from.eye_x, 0.05f);
  // The target is mirrored through the eye, which itself stays: new = 2 * eye - old. With an eye
  // at x = 300 and a target at x = 100, for instance, the new target is at x = 500.
  EXPECT_NEAR(to.x, 2 * from.eye_x - from.x, 0.05f);
  EXPECT_NEAR(to.z, 2 * from.eye_z - from.z, 0.05f);
}

TEST_F(PlaceEditCommandTest, ModeBytesLightsAndChoices) {
  show_new_place();
  // The tag is wider than the byte it goes into: of 0x1207 the low byte 0x07 is kept.
  CityEditButton b19("", "", "", 0x1207, nullptr, nullptr);
  edit_mode_19(&b19);
  EXPECT_EQ(place_view.editor_mode_bytes[0], 0x07);
  EXPECT_EQ(place_view.current_mode().get(), 19);
  CityEditButton none("", "", "", 0, nullptr, nullptr);
  edit_mode_20(&none);
  EXPECT_EQ(place_view.editor_mode_bytes[3], 1);
  EXPECT_EQ(place_view.current_mode().get(), 20);
  CityEditButton three("", "", "", 5, nullptr, nullptr);
  edit_set_mode_byte_3(&three);
  // The command's name counts the bytes from one, so byte 3 is index 2 of the array.
  EXPECT_EQ(place_view.editor_mode_bytes[2], 5);
  CityEditButton four("", "", "", 3, nullptr, nullptr);
  edit_light_type(&four);
  EXPECT_EQ(place_view.new_light_type, 3);
  // The chooser's first entry: the first record.
  edit_choose_item(&none);
  EXPECT_EQ(place_view.chosen_item, 1);
  // Choices count from 0 and records from 1, so choice 2 selects set 3.
  place_edit_menu.scripted.choices.push_back(2);
  edit_choose_item_set(&none);
  EXPECT_EQ(place_view.chosen_item_set, 3);
  // Lights: the selected one's value, then all deleted.
  const i32 h = place_view.add_light("POINT", Vector3(), 0, 0, 100, 1, 0, 0, 0);
  place_view.add_light("SPOT", Vector3(), 0, 0, 100, 1, 0, 0, 0);
  // The selection is an index into the sector's lights, while `h` is the handle that light_of()
  // takes. Index 0 is the POINT light added first.
  place_view.selected_light = 0;
  answer({"42"});
  // The tag says which value of the light the answer goes to; 6 is its range.
  CityEditButton radius("", "", "", 6, nullptr, nullptr);
  edit_place_light_value(&radius);
  EXPECT_FLOAT_EQ(place_view.light_of(h)->range, 42.0f);
  edit_delete_place_light(&none);
  EXPECT_EQ(place_view.light_of(h), nullptr);
  // The SPOT light is left, so the command deleted the selected light and no other.
  EXPECT_EQ(place_view.get_sector()->get_light_count(), 1);
  edit_delete_all_place_lights(&none);
  EXPECT_EQ(place_view.get_sector()->get_light_count(), 0);
  // The place view outlives the test, so mode 20 would otherwise still be set for the next one.
  place_view.set_mode(PlaceViewMode(PlaceViewMode::kNormal));
}

TEST_F(PlaceEditCommandTest, FloorMapsCurvesAndCharacters) {
  Place& p = show_new_place();
  CityEditButton none("", "", "", 0, nullptr, nullptr);
  // Without these cells the saved map would be that of a plain floor, and clearing it would change
  // nothing. Cell (6, 6), checked below, lies inside the block.
  p.set_cells(5, 5, 8, 8, StoreyGrid::STAGE);
  // The name is given without an extension; the command adds .FLM, as the read below shows.
  pick = "SCRIPT\\RPG\\SAVED";
  edit_save_floor_map(&none);
  EXPECT_EQ(requests.back().title, "(^_^) Save Floor Map (^_^)");
  std::vector<u8> saved;
  ASSERT_TRUE(plat::read_whole_file("SCRIPT\\RPG\\SAVED.FLM", saved));
  ByteWriter w;
  p.encode_floor_map(w);
  EXPECT_EQ(saved, std::vector<u8>(w.data(), w.data() + w.size()));
  edit_clear_floor_map(&none);
  // Clearing gives inner cells code 1 and border cells code 4, so the STAGE block is gone and the
  // edge is set again.
  EXPECT_EQ(p.cell_code(6, 6), 1);
  EXPECT_EQ(p.cell_code(0, 6), 4);
  EXPECT_EQ(p.cell_code(59, 59), 4);
  place_view.add_item("chair1", "N", 20, 20);
  answer({"30", "20"});
  edit_new_floor(&none);
  // A new floor replaces the contents as well as the grid: the chair placed just before is gone.
  EXPECT_EQ(p.item_count(), 0);
  EXPECT_EQ(p.grid_width, 30);
  EXPECT_EQ(place_edit_menu.messages.back(), "New floor created (30 x 20).");
  // Curves: reversed, inverted, all deleted after asking.
  const i32 c = place_view.add_curve_straight(Vector3(1, 0, 0), Vector3(2, 0, 0));
  edit_reverse_curves(&none);
  EXPECT_FLOAT_EQ(curve_array[i16(c)]->start.x, 2.0f);
  edit_invert_curve_points(&none);
  // Neither end was selected before, so inverting selects both.
  EXPECT_TRUE(curve_array[i16(c)]->start_selected && curve_array[i16(c)]->end_selected);
  edit_delete_all_curves(&none);
  EXPECT_EQ(p.curve_count(), 0);
  // The selected unit's name and script.
  const i32 who = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 10, 10, 0, "", "Valdor");
  ASSERT_GT(who, 0);
  place_view.selected_unit = i16(who);
  answer({"Arno"});
  edit_unit_name(&none);
  UnitPlayer* avatar = unit_array[who]->as_player();
  EXPECT_STREQ(avatar->p.name, "Arno");
  // An empty `pick` cancels the dialog, so the title is recorded but the unit's script name stays
  // empty.
  pick = "";
  edit_assign_unit_script(&none);
  EXPECT_EQ(requests.back().title, "(^_^) Assign Script To Unit (^_^)");
  EXPECT_STREQ(avatar->p.script_name, "");
  place_view.selected_unit = 0;
}

}  // namespace
