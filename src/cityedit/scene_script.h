#pragma once
// A place written as event-script text that builds it again: its item
// sets, items, units, lights, decor, curves and areas as FUNC statements of
// the script's init block; and the camera's move as one CAMERA statement.
#include <string>
#include <vector>

class Light3D;
class Place;
struct Camera3D;

namespace cityedit {

// The lights are the place's, in their list order (written last first).
// False at a unit, light or curve of a kind the script cannot name: `out`
// then holds the text up to it and `stop` names it.
bool write_scene_script(Place& place, const std::vector<Light3D*>& lights, std::string& out, std::string& stop);

std::string camera_script_line(const Camera3D& camera);

}  // namespace cityedit
