// The CAMERA commands, in the order their names are matched.
#include "play/script/story_commands.h"

namespace {

// Flying to a unit and following one share a poll; cam_is_moving pairs its start with
// command_done, so a WAIT on it ends at once.
const ScriptCommand kCameraCommands[] = {
    {"cam_follow_curve", camera_follow_curve, poll_camera_follow_curve},
    {"cam_is_moving", camera_is_moving, command_done},
    {"cam_goto", camera_goto, poll_camera_goto},
    {"cam_fly_to_unit", camera_fly_to_unit, poll_camera_unit},
    {"cam_fly_to_firm", camera_fly_to_firm, poll_camera_fly_to_firm},
    {"cam_follow_unit", camera_follow_unit, poll_camera_unit},
};

}  // namespace

// The span views the static array without copying.
std::span<const ScriptCommand> camera_commands() { return kCameraCommands; }
