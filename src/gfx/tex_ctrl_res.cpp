#include "gfx/tex_ctrl_res.h"

constinit TexCtrlRes tex_ctrl_res;
