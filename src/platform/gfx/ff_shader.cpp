/*
 * Writes GLSL 1.20 source that reproduces the fixed-function pipeline, as text built from a key.
 * What changes the structure of a shader, such as light types or stage operations, is baked in
 * from the key, while values such as matrices and colours stay uniforms, so equal keys give equal
 * text. The vertex shader hands lit colours, texture coordinates and a fog value to the pixel
 * shader through GLSL's built-in varyings, and the two must agree on the fog mode. The post
 * functions supply the position, fog and alpha test pieces: their declarations belong before main,
 * their code inside it.
 */
#include "platform/gfx/ff_shader.h"

#include <cstdarg>
#include <cstdio>

#include "platform/gfx/d3d9_types.h"

namespace plat::gfx {

// Maps a declaration element to its attribute slot, or -1 if it has none. Apart from colours (two)
// and texture coordinates (eight), a usage has a slot for index 0 alone. Tangent, binormal and fog
// share one slot, so a vertex layout can feed just one of them.
int attrib_location(u32 usage, u32 index) {
  switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT:
      return index == 0 ? int(kAttrPosition) : -1;
    case D3DDECLUSAGE_BLENDWEIGHT:
      return index == 0 ? int(kAttrBlendWeight) : -1;
    case D3DDECLUSAGE_NORMAL:
      return index == 0 ? int(kAttrNormal) : -1;
    case D3DDECLUSAGE_COLOR:
      return index == 0 ? int(kAttrColor0) : index == 1 ? int(kAttrColor1) : -1;
    case D3DDECLUSAGE_PSIZE:
      return index == 0 ? int(kAttrPointSize) : -1;
    case D3DDECLUSAGE_BLENDINDICES:
      return index == 0 ? int(kAttrBlendIndices) : -1;
    case D3DDECLUSAGE_TEXCOORD:
      return index < 8 ? int(kAttrTexCoord0 + index) : -1;
    case D3DDECLUSAGE_TANGENT:
    case D3DDECLUSAGE_BINORMAL:
    case D3DDECLUSAGE_FOG:
      return index == 0 ? int(kAttrOther) : -1;
    default:
      return -1;
  }
}

namespace {

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut off without notice, so each formatted piece has to stay
// shorter. Longer blocks without arguments are appended as plain literals instead.
std::string fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// Picks the vertex colour or the material uniform as a lighting input. ff_vertex_source declares
// a_color0 and a_color1 only if the key has them, so a key may choose source 1 or 2 only together
// with that colour; otherwise the shader would use an undeclared name.
const char* material_source(u8 src, const char* material) {
  if (src == 1) return "a_color0";
  if (src == 2) return "a_color1";
  return material;
}

}  // namespace

std::string post_vertex_declarations() { return "uniform vec4 kv_pos_adjust;\n"; }

// Takes the name of a vec4 variable, which is pasted seven times. With w = 1, depth 0 becomes -1,
// 0.5 becomes 0 and 1 stays 1. The adjustment is multiplied by w so that it is still a constant
// shift on screen after the divide by w.
std::string post_vertex_code(const char* p) {
  // The original clip space has depth 0..1 and y up with pixel centres on
  // integers; GL has depth -1..1, and our surfaces keep the top row first.
  return fmt(
      "  gl_Position = vec4(%s.x + kv_pos_adjust.x * %s.w, -%s.y + kv_pos_adjust.y * %s.w,\n"
      "                     2.0 * %s.z - %s.w, %s.w);\n",
      p, p, p, p, p, p, p);
}

std::string post_pixel_declarations() {
  return "uniform vec4 kv_fog_color;\n"
         "uniform vec4 kv_fog_params;\n"
         "uniform float kv_alpha_ref;\n";
}

// Appends fog and the alpha test to a pixel shader whose colour is in the variable named c. Fog
// changes rgb alone, so the alpha test sees the alpha the shader produced.
std::string post_pixel_code(const char* c, const FfPostKey& key) {
  std::string s;
  if (key.fog != 0) {
    s += "  {\n    float d = gl_FogFragCoord;\n";
    // Modes 2 to 4 compute the factor per pixel and need a distance in gl_FogFragCoord, so the
    // vertex side must run with kv_fog_vertex.x at 4. Other non-zero modes take the value as a
    // finished factor. These numbers differ from the vertex modes, where 1 to 3 are exp, exp2 and
    // linear.
    switch (key.fog) {
      case 2:
        s += "    float f = exp(-kv_fog_params.z * d);\n";
        break;
      case 3:
        s += "    float f = exp(-(kv_fog_params.z * d) * (kv_fog_params.z * d));\n";
        break;
      case 4:
        // The parameters are start, end and density. With start 10 and end 50, a distance of 20
        // gives 30 / 40 = 0.75, so three quarters of the colour remain.
        s += "    float f = (kv_fog_params.y - d) / (kv_fog_params.y - kv_fog_params.x);\n";
        break;
      default:
        s += "    float f = d;\n";
        break;
    }
    // The vertex shader does not clamp its factor, so this clamp is what limits both kinds of fog.
    // A factor of 1 leaves the colour alone, 0 gives pure fog colour.
    s += fmt("    %s.rgb = mix(kv_fog_color.rgb, %s.rgb, clamp(f, 0.0, 1.0));\n  }\n", c, c);
  }
  // A key without alpha testing has to hold D3DCMP_ALWAYS; zero would count as no comparison and
  // discard every pixel. The test works on rounded 8-bit steps, so kv_alpha_ref has to be in
  // 0..255. Alpha 0.25 becomes floor(64.25) = 64 and, against a reference of 64, passes
  // greater-or-equal but not greater.
  if (key.alpha_func != D3DCMP_ALWAYS) {
    const char* test = nullptr;
    switch (key.alpha_func) {
      case D3DCMP_LESS:
        test = "<";
        break;
      case D3DCMP_EQUAL:
        test = "==";
        break;
      case D3DCMP_LESSEQUAL:
        test = "<=";
        break;
      case D3DCMP_GREATER:
        test = ">";
        break;
      case D3DCMP_NOTEQUAL:
        test = "!=";
        break;
      case D3DCMP_GREATEREQUAL:
        test = ">=";
        break;
      default:  // never, or a value that is no comparison: nothing passes
        break;
    }
    if (test)
      s += fmt("  if (!(floor(clamp(%s.a, 0.0, 1.0) * 255.0 + 0.5) %s kv_alpha_ref)) discard;\n", c, test);
    else
      s += "  discard;\n";
  }
  return s;
}

// Declares just the attributes the key names, then writes one of two bodies: positions already in
// screen space, or the full transform with optional lighting. Both bodies must define pe and ne,
// the eye-space position and normal, because the texture coordinate code after them uses both.
std::string ff_vertex_source(const FfVertexKey& k) {
  std::string s = "#version 120\n";
  s += "attribute vec4 a_position;\n";
  if (k.blend) s += "attribute vec4 a_blendweight;\n";
  if (k.has_normal) s += "attribute vec3 a_normal;\n";
  if (k.has_color0) s += "attribute vec4 a_color0;\n";
  if (k.has_color1) s += "attribute vec4 a_color1;\n";
  if (k.has_psize) s += "attribute float a_psize;\n";
  for (int i = 0; i < k.tex_count && i < 8; ++i) s += fmt("attribute vec4 a_texcoord%d;\n", i);
  s += "uniform mat4 u_wv, u_wv1, u_proj, u_world, u_world1, u_normal, u_normal1;\n"
       "uniform mat4 u_texmat[8];\n"
       "uniform vec4 u_mat_diffuse, u_mat_ambient, u_mat_specular, u_mat_emissive;\n"
       "uniform float u_mat_power;\n"
       "uniform vec4 u_ambient;\n"
       "uniform vec4 u_light_pos[8], u_light_dir[8], u_light_diffuse[8], u_light_specular[8];\n"
       "uniform vec4 u_light_ambient[8], u_light_atten[8], u_light_spot[8];\n"
       "uniform vec4 u_viewport;\n"
       "uniform vec4 kv_fog_vertex;\n"  // mode, start, end, density
       "uniform int kv_fog_range;\n"
       "uniform vec4 u_point;\n"         // size, min, max, scale enabled
       "uniform vec4 u_point_scale;\n";  // A, B, C
  s += post_vertex_declarations();
  s += "void main() {\n";

  if (k.pretransformed) {
    // Turns pixel positions back into clip space. In a viewport 640 wide, x = 0 gives 0.5 / 640 *
    // 2 - 1, the centre of the first pixel. The result is multiplied by w because GL divides by it
    // again; keeping the real w preserves perspective-correct interpolation. A zero rhw counts as
    // w = 1 to avoid the division.
    s += "  float rhw = a_position.w;\n"
         "  float w = (rhw == 0.0) ? 1.0 : 1.0 / rhw;\n"
         "  vec2 ndc = ((a_position.xy + 0.5) - u_viewport.xy) / u_viewport.zw * 2.0 - 1.0;\n"
         "  gl_Position = vec4(ndc * w, (a_position.z * 2.0 - 1.0) * w, w);\n"
         "  vec4 pe = vec4(a_position.xyz, 1.0);\n"
         "  vec3 ne = vec3(0.0, 0.0, -1.0);\n"
         "  gl_ClipVertex = vec4(a_position.xyz, 1.0);\n";
    s += k.has_psize ? "  gl_PointSize = clamp(a_psize, u_point.y, u_point.z);\n"
                     : "  gl_PointSize = clamp(u_point.x, u_point.y, u_point.z);\n";
    s += k.has_color0 ? "  gl_FrontColor = a_color0;\n" : "  gl_FrontColor = vec4(1.0);\n";
    s += k.has_color1 ? "  gl_FrontSecondaryColor = a_color1;\n" : "  gl_FrontSecondaryColor = vec4(0.0);\n";
    // Screen-space vertices bring their own fog factor in the alpha of the second colour. Without
    // that colour the factor is 1, which means no fog, unless the pixel shader wants depth.
    s += k.has_color1 ? "  float fogf = a_color1.a;\n" : "  float fogf = 1.0;\n";
    s += "  gl_FogFragCoord = (kv_fog_vertex.x == 4.0) ? a_position.z : fogf;\n";
  } else {
    s += "  vec4 pos = vec4(a_position.xyz, 1.0);\n";
    if (k.blend) {
      // The single weight goes to the first matrix and the rest to the second: 0.25 mixes a
      // quarter of u_wv with three quarters of u_wv1. Position, world position and normal have to
      // use the same split.
      s += "  float bw = a_blendweight.x;\n"
           "  vec4 pe = (u_wv * pos) * bw + (u_wv1 * pos) * (1.0 - bw);\n"
           "  vec4 world = (u_world * pos) * bw + (u_world1 * pos) * (1.0 - bw);\n";
      if (k.has_normal)
        s += "  vec3 ne = (u_normal * vec4(a_normal, 0.0)).xyz * bw + "
             "(u_normal1 * vec4(a_normal, 0.0)).xyz * (1.0 - bw);\n";
      else
        s += "  vec3 ne = vec3(0.0, 0.0, -1.0);\n";
    } else {
      s += "  vec4 pe = u_wv * pos;\n"
           "  vec4 world = u_world * pos;\n";
      // A missing normal is replaced by one that points at the viewer, since +z runs into the
      // screen here. Lighting and texture generation still need some value.
      s += k.has_normal ? "  vec3 ne = (u_normal * vec4(a_normal, 0.0)).xyz;\n" : "  vec3 ne = vec3(0.0, 0.0, -1.0);\n";
    }
    // Without this step a scaled matrix gives longer or shorter normals, and lighting changes with
    // them.
    if (k.normalize && k.has_normal) s += "  ne = normalize(ne);\n";
    s += "  vec4 clip = u_proj * pe;\n";
    s += post_vertex_code("clip");
    // User clip planes are tested against this value, so they have to be supplied in world space.
    s += "  gl_ClipVertex = world;\n";

    if (!k.lighting) {
      s += k.has_color0 ? "  gl_FrontColor = a_color0;\n" : "  gl_FrontColor = vec4(1.0);\n";
      s += k.has_color1 ? "  gl_FrontSecondaryColor = a_color1;\n" : "  gl_FrontSecondaryColor = vec4(0.0);\n";
    } else {
      s += fmt("  vec4 m_diff = %s;\n", material_source(k.diffuse_src, "u_mat_diffuse"));
      s += fmt("  vec4 m_amb = %s;\n", material_source(k.ambient_src, "u_mat_ambient"));
      s += fmt("  vec4 m_spec = %s;\n", material_source(k.specular_src, "u_mat_specular"));
      s += fmt("  vec4 m_emis = %s;\n", material_source(k.emissive_src, "u_mat_emissive"));
      s += "  vec3 l_amb = u_ambient.rgb;\n"
           "  vec3 l_diff = vec3(0.0);\n"
           "  vec3 l_spec = vec3(0.0);\n";
      if (k.specular)
        s += k.local_viewer ? "  vec3 to_eye = -normalize(pe.xyz);\n" : "  vec3 to_eye = vec3(0.0, 0.0, -1.0);\n";
      for (int i = 0; i < 8; ++i) {
        u8 t = k.light_type[i];
        // Type zero leaves the slot out of the text altogether. Type 3 is directional, 2 is a spot
        // light, and the remaining types are treated as point lights.
        if (!t) continue;
        s += "  {\n    vec3 L;\n    float att = 1.0;\n";
        if (t == 3) {
          s += fmt("    L = -u_light_dir[%d].xyz;\n", i);
        } else {
          // A light exactly at the vertex has no direction, so a fixed one avoids dividing by
          // zero. Past the range in at.w the light contributes nothing. With factors 1, 0 and
          // 0.01, a distance of 10 gives 1 / (1 + 1) = 0.5.
          s +=
              fmt("    vec3 d = u_light_pos[%d].xyz - pe.xyz;\n"
                  "    float dist = length(d);\n"
                  "    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);\n"
                  "    vec4 at = u_light_atten[%d];\n"
                  "    att = dist > at.w ? 0.0 : 1.0 / max(at.x + at.y * dist + at.z * dist * dist, "
                  "1e-6);\n",
                  i, i);
          // The cone limits are cosines, so a larger rho is closer to the axis: full strength
          // above sp.x, none at or below sp.y. With limits 0.9 and 0.5, a rho of 0.7 lies halfway,
          // and a falloff of 1 gives 0.5.
          if (t == 2)
            s +=
                fmt("    vec4 sp = u_light_spot[%d];\n"
                    "    float rho = dot(-L, u_light_dir[%d].xyz);\n"
                    "    float spot = rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 :\n"
                    "      pow(max((rho - sp.y) / max(sp.x - sp.y, 1e-6), 0.0), sp.z));\n"
                    "    att *= spot;\n",
                    i, i);
        }
        s +=
            fmt("    l_amb += u_light_ambient[%d].rgb * att;\n"
                "    float ndl = max(dot(ne, L), 0.0);\n"
                "    l_diff += u_light_diffuse[%d].rgb * ndl * att;\n",
                i, i);
        // The test on ndl keeps highlights off surfaces that face away from the light.
        if (k.specular)
          s +=
              fmt("    if (ndl > 0.0) {\n"
                  "      vec3 H = normalize(L + to_eye);\n"
                  "      l_spec += u_light_specular[%d].rgb * pow(max(dot(ne, H), 0.0), u_mat_power) "
                  "* att;\n"
                  "    }\n",
                  i);
        s += "  }\n";
      }
      // Light sums may pass 1 while they build up; clamping waits until they are multiplied by the
      // material. Alpha comes from the diffuse source alone, whatever the lights do.
      s += "  gl_FrontColor = vec4(clamp(m_emis.rgb + m_amb.rgb * l_amb + m_diff.rgb * l_diff, "
           "0.0, 1.0), clamp(m_diff.a, 0.0, 1.0));\n";
      s += k.specular ? "  gl_FrontSecondaryColor = vec4(clamp(m_spec.rgb * l_spec, 0.0, 1.0), "
                        "clamp(m_spec.a, 0.0, 1.0));\n"
                      : "  gl_FrontSecondaryColor = vec4(0.0);\n";
    }
    // Vertex fog factor, or the depth the pixel fog needs.
    s += "  float fd = (kv_fog_range != 0) ? length(pe.xyz) : abs(pe.z);\n"
         "  float fogf = 1.0;\n"
         "  if (kv_fog_vertex.x == 1.0) fogf = exp(-kv_fog_vertex.w * fd);\n"
         "  else if (kv_fog_vertex.x == 2.0) fogf = exp(-(kv_fog_vertex.w * fd) * (kv_fog_vertex.w "
         "* fd));\n"
         "  else if (kv_fog_vertex.x == 3.0) fogf = (kv_fog_vertex.z - fd) / (kv_fog_vertex.z - "
         "kv_fog_vertex.y);\n"
         "  else if (kv_fog_vertex.x == 4.0) fogf = fd;\n"
         "  gl_FogFragCoord = fogf;\n";
    // Point size.
    s += k.has_psize ? "  float psz = a_psize;\n" : "  float psz = u_point.x;\n";
    // Scaled points take their size as a fraction of the viewport height. At height 480, size 0.1
    // and factors 0, 0, 1, a distance of 2 gives 480 * 0.1 * 0.5 = 24 pixels, which the limits
    // then bound. The small minimum keeps the division finite.
    s += "  if (u_point.w != 0.0) {\n"
         "    float de = length(pe.xyz);\n"
         "    psz = u_viewport.w * psz * sqrt(1.0 / max(u_point_scale.x + u_point_scale.y * de + "
         "u_point_scale.z * de * de, 1e-6));\n"
         "  }\n"
         "  gl_PointSize = clamp(psz, u_point.y, u_point.z);\n";
  }

  // Texture coordinates, one output per stage.
  for (int st = 0; st < 8; ++st) {
    // All eight outputs are written whether or not a stage uses them, because a pixel stage may
    // read any of them through its coord index.
    const FfVertexKey::Stage& g = k.stage[st];
    std::string tc;
    if (g.gen == 0) {
      if (g.source >= k.tex_count) {
        // Stands in for a coordinate set the vertex lacks, and equals a two-float set of zeros
        // after padding.
        tc = "vec4(0.0, 0.0, 1.0, 0.0)";
      } else {
        // Short sets are padded with a 1 right after their last component, so the matching matrix
        // column can act as a translation: (0.25, 0.5) becomes (0.25, 0.5, 1, 0). This happens
        // whether or not a matrix is applied.
        int d = k.tex_dims[g.source];
        if (d == 1)
          tc = fmt("vec4(a_texcoord%d.x, 1.0, 0.0, 0.0)", g.source);
        else if (d == 2)
          tc = fmt("vec4(a_texcoord%d.xy, 1.0, 0.0)", g.source);
        else if (d == 3)
          tc = fmt("vec4(a_texcoord%d.xyz, 1.0)", g.source);
        else
          tc = fmt("a_texcoord%d", g.source);
      }
    } else if (g.gen == 1) {
      tc = "vec4(ne, 1.0)";
    } else if (g.gen == 2) {
      tc = "vec4(pe.xyz, 1.0)";
    } else {
      // The reflection is computed in eye space. The stage number is part of the variable names
      // because several stages may generate coordinates inside the same main.
      s += fmt("  vec3 e%d = %s;\n", st, k.local_viewer ? "-normalize(pe.xyz)" : "vec3(0.0, 0.0, -1.0)");
      s += fmt("  vec3 r%d = 2.0 * dot(e%d, ne) * ne - e%d;\n", st, st, st);
      if (g.gen == 3) {
        tc = fmt("vec4(r%d, 1.0)", st);
      } else {
        // Sphere mapping. A normal facing the viewer reflects to (0, 0, -1), so m = 2 * sqrt(4) =
        // 4 and both coordinates come out as 0.5, the middle of the map.
        s += fmt("  float m%d = 2.0 * sqrt(r%d.x * r%d.x + r%d.y * r%d.y + (r%d.z - 1.0) * (r%d.z - 1.0));\n", st, st,
                 st, st, st, st, st);
        tc = fmt("vec4(r%d.x / m%d + 0.5, -r%d.y / m%d + 0.5, 1.0, 0.0)", st, st, st, st);
      }
    }
    // A count of zero means that the texture transform is off, and the coordinates pass through
    // without the matrix.
    if (g.count)
      s += fmt("  gl_TexCoord[%d] = u_texmat[%d] * %s;\n", st, st, tc.c_str());
    else
      s += fmt("  gl_TexCoord[%d] = %s;\n", st, tc.c_str());
  }
  s += "}\n";
  return s;
}

namespace {

// Turns a stage argument into a GLSL vec4 expression. The texture case names the stage's own tex
// variable, which ff_pixel_source defines even without a bound texture.
std::string arg_value(u8 arg, int stage) {
  std::string v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      v = "diffuse";
      break;
    case D3DTA_CURRENT:
      v = "current";
      break;
    case D3DTA_TEXTURE:
      v = fmt("tex%d", stage);
      break;
    case D3DTA_TFACTOR:
      v = "kv_tfactor";
      break;
    case D3DTA_SPECULAR:
      v = "specular";
      break;
    case D3DTA_TEMP:
      v = "temp";
      break;
    case D3DTA_CONSTANT:
      v = fmt("kv_stage_const[%d]", stage);
      break;
    default:
      v = "current";
      break;
  }
  // Alpha replication has to come before the complement, so that both flags together give one
  // minus alpha: a texture argument at stage 1 becomes (vec4(1.0) - vec4(tex1.a)).
  if (arg & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
  if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
  return v;
}

// The stage operation on arguments a1, a2, a0 (swizzled by `sw`, ".rgb" or ".a").
std::string op_expr(u8 op, const char* sw, int stage) {
  // The results are not wrapped in parentheses, so callers have to place them as a whole function
  // argument, as both uses do inside clamp.
  auto A = [&](int n) { return fmt("a%d%s", n, sw); };
  std::string a1 = A(1), a2 = A(2), a0 = A(0);
  switch (op) {
    case D3DTOP_SELECTARG1:
      return a1;
    case D3DTOP_SELECTARG2:
      return a2;
    case D3DTOP_MODULATE:
      return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
      return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X:
      return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD:
      return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED:
      return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
      return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
    case D3DTOP_SUBTRACT:
      return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
      return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA:
      // GLSL mix returns its first argument at 0, so a2 goes first: an alpha of 1 selects a1. The
      // other blends and LERP use the same order.
      return fmt("mix(%s, %s, diffuse.a)", a2.c_str(), a1.c_str());
    case D3DTOP_BLENDTEXTUREALPHA:
      return fmt("mix(%s, %s, tex%d.a)", a2.c_str(), a1.c_str(), stage);
    case D3DTOP_BLENDFACTORALPHA:
      return fmt("mix(%s, %s, kv_tfactor.a)", a2.c_str(), a1.c_str());
    case D3DTOP_BLENDTEXTUREALPHAPM:
      return fmt("%s + %s * (1.0 - tex%d.a)", a1.c_str(), a2.c_str(), stage);
    case D3DTOP_BLENDCURRENTALPHA:
      return fmt("mix(%s, %s, current.a)", a2.c_str(), a1.c_str());
    case D3DTOP_PREMODULATE:
      return a1 + " * " + a2;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return a1 + " + a1.a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return a1 + " * " + a2 + " + a1.a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return "(1.0 - a1.a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return "(1.0 - " + a1 + ") * " + a2 + " + a1.a";
    case D3DTOP_DOTPRODUCT3:
      // Builds a vec4 so that a swizzle can pick the scalar back out. Inputs are centred on 0.5:
      // two vectors (1, 0.5, 0.5) give 4 * 0.25 = 1.
      return "vec4(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5))" + std::string(sw);
    case D3DTOP_MULTIPLYADD:
      return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
      return fmt("mix(%s, %s, %s)", a2.c_str(), a1.c_str(), a0.c_str());
    default:
      return a1;
  }
}

}  // namespace

// Tells whether a stage may need its texture. These operations use texture colour or alpha by
// themselves, whatever their arguments say.
bool stage_reads_texture(const FfStageKey& st) {
  if (st.color_op == D3DTOP_BUMPENVMAP || st.color_op == D3DTOP_BUMPENVMAPLUMINANCE ||
      st.color_op == D3DTOP_BLENDTEXTUREALPHA || st.color_op == D3DTOP_BLENDTEXTUREALPHAPM ||
      st.alpha_op == D3DTOP_BLENDTEXTUREALPHA || st.alpha_op == D3DTOP_BLENDTEXTUREALPHAPM)
    return true;
  // An argument counts even if the operation ignores it, so the answer can be yes for a texture
  // that has no effect, such as SELECTARG2 with a texture in argument 1. Alpha arguments count
  // only while the alpha operation is enabled.
  for (int i = 0; i < 3; ++i) {
    if ((st.color_arg[i] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return true;
    if (st.alpha_op > D3DTOP_DISABLE && (st.alpha_arg[i] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return true;
  }
  return false;
}

// Writes one block per active stage. The variables current, temp, bump and lum live outside the
// blocks and carry results onward, while the texture value and the arguments are local to their
// stage.
std::string ff_pixel_source(const FfPixelKey& k) {
  std::string s = "#version 120\n";
  for (int i = 0; i < 8; ++i) {
    const FfStageKey& st = k.stage[i];
    // This loop passes over a disabled stage, whereas the one in main stops there. It therefore
    // declares samplers for at least the stages main can reach.
    if (st.color_op == 0) break;
    if (st.tex_type == 2)
      s += fmt("uniform samplerCube u_tex%d;\n", i);
    else if (st.tex_type == 3)
      s += fmt("uniform sampler3D u_tex%d;\n", i);
    else if (st.tex_type == 1)
      s += fmt("uniform sampler2D u_tex%d;\n", i);
  }
  s += "uniform vec4 kv_tfactor;\n"
       "uniform vec4 kv_stage_const[8];\n"
       "uniform vec4 kv_bumpmat[8];\n"   // 00, 01, 10, 11
       "uniform vec4 kv_bumplum[8];\n";  // scale, offset
  s += post_pixel_declarations();
  s += "void main() {\n"
       "  vec4 diffuse = gl_Color;\n"
       "  vec4 specular = gl_SecondaryColor;\n"
       "  vec4 current = diffuse;\n"
       "  vec4 temp = vec4(0.0);\n"
       "  vec2 bump = vec2(0.0);\n"
       "  float lum = 1.0;\n";
  bool prev_bump = false, prev_lum = false;
  for (int i = 0; i < 8; ++i) {
    const FfStageKey& st = k.stage[i];
    // The first disabled stage ends the cascade. If that is stage 0, current still holds the
    // vertex diffuse colour and becomes the output.
    if (st.color_op == 0 || st.color_op == D3DTOP_DISABLE) break;
    s += fmt("  // stage %d\n  {\n", i);
    bool is_bump = st.color_op == D3DTOP_BUMPENVMAP || st.color_op == D3DTOP_BUMPENVMAPLUMINANCE;
    // Texture lookup.
    if (st.tex_type) {
      // Point sprites replace the coordinates of every textured stage with the position inside the
      // point.
      std::string tc = k.point_sprite ? "vec4(gl_PointCoord, 0.0, 1.0)" : fmt("gl_TexCoord[%d]", st.coord);
      s += fmt("    vec4 tc = %s;\n", tc.c_str());
      if (prev_bump) s += "    tc.xy += bump;\n";
      if (st.tex_type == 2) {
        s += fmt("    vec4 tex%d = textureCube(u_tex%d, tc.xyz);\n", i, i);
      } else if (st.tex_type == 3) {
        s += fmt("    vec4 tex%d = texture3D(u_tex%d, tc.xyz);\n", i, i);
      } else if (st.projected == 3) {
        // Projected lookups divide by the last coordinate in use: (2, 1, 4) with three coordinates
        // samples at (0.5, 0.25).
        s += fmt("    vec4 tex%d = texture2D(u_tex%d, tc.xy / tc.z);\n", i, i);
      } else if (st.projected == 4) {
        s += fmt("    vec4 tex%d = texture2D(u_tex%d, tc.xy / tc.w);\n", i, i);
      } else {
        s += fmt("    vec4 tex%d = texture2D(u_tex%d, tc.xy);\n", i, i);
      }
      if (prev_lum) s += fmt("    tex%d.rgb *= lum;\n", i);
    } else {
      // A stage without a texture samples opaque white.
      s += fmt("    vec4 tex%d = vec4(1.0);\n", i);
    }
    // Cleared after the lookup above has used them, so a bump stage affects just the stage
    // directly after it.
    prev_bump = prev_lum = false;
    if (is_bump) {
      // The bump stage offsets the next stage's coordinates; colour passes.
      s +=
          fmt("    vec4 bm = kv_bumpmat[%d];\n"
              "    bump = vec2(bm.x * tex%d.r + bm.z * tex%d.g, bm.y * tex%d.r + bm.w * tex%d.g);\n",
              i, i, i, i, i);
      if (st.color_op == D3DTOP_BUMPENVMAPLUMINANCE)
        s += fmt("    lum = clamp(tex%d.b * kv_bumplum[%d].x + kv_bumplum[%d].y, 0.0, 1.0);\n", i, i, i);
      prev_bump = true;
      prev_lum = st.color_op == D3DTOP_BUMPENVMAPLUMINANCE;
      s += "  }\n";
      // Leaves before any assignment to current or temp, so the stage after sees the colour from
      // before the bump stage.
      continue;
    }
    const char* dst = st.result_temp ? "temp" : "current";
    // Argument 0 sits first in the key but serves only the three-operand operations; arguments 1
    // and 2 are the usual pair.
    s += fmt("    vec4 a1 = %s, a2 = %s, a0 = %s;\n", arg_value(st.color_arg[1], i).c_str(),
             arg_value(st.color_arg[2], i).c_str(), arg_value(st.color_arg[0], i).c_str());
    if (st.color_op == D3DTOP_DOTPRODUCT3) {
      // The dot product fills all four channels, so the stage's alpha operation is skipped.
      s += fmt("    vec4 res = vec4(clamp(%s, 0.0, 1.0));\n", op_expr(st.color_op, ".r", i).c_str());
    } else {
      // Alpha starts as that of current and stays so if the alpha operation is off, even when the
      // result goes to temp. Clamping per stage matters: MODULATE2X of 0.75 and 0.75 gives 1.125
      // and passes on as 1.
      s += fmt("    vec4 res = vec4(clamp(%s, 0.0, 1.0), current.a);\n", op_expr(st.color_op, ".rgb", i).c_str());
      if (st.alpha_op > D3DTOP_DISABLE) {
        // Reuses the argument variables, so it has to follow the colour result. The arguments
        // still see the old current, because the stage result is stored only at the end of the
        // block.
        s += fmt("    a1 = %s; a2 = %s; a0 = %s;\n", arg_value(st.alpha_arg[1], i).c_str(),
                 arg_value(st.alpha_arg[2], i).c_str(), arg_value(st.alpha_arg[0], i).c_str());
        u8 aop = st.alpha_op;
        // These operations mix colour with alpha and have no meaning for alpha alone, so the first
        // alpha argument is passed through instead.
        if (aop >= D3DTOP_MODULATEALPHA_ADDCOLOR && aop <= D3DTOP_BUMPENVMAPLUMINANCE) aop = D3DTOP_SELECTARG1;
        s += fmt("    res.a = clamp(%s, 0.0, 1.0);\n", op_expr(aop, ".a", i).c_str());
      }
    }
    s += fmt("    %s = res;\n  }\n", dst);
  }
  // The highlight is added after the last stage and before the post code, so textures do not
  // darken it but fog covers it.
  if (k.specular_add) s += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  s += "  vec4 color = current;\n";
  s += post_pixel_code("color", k.post);
  s += "  gl_FragColor = color;\n}\n";
  return s;
}

}  // namespace plat::gfx
