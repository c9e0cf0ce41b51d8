// Declarations shared by every record: the named constants the game sends
// and the values fragments hand on to each other. PROFILE (made by the
// build) defines VS_PROFILE as 11 or 20; MAX_BONE_COUNT comes from the game.
#include "PROFILE"

#if VS_PROFILE >= 20
#define POINT_LIGHTS 8
#define DIRECTIONAL_LIGHTS 4
#define SPOT_LIGHTS 2
// Light loops run as many times as the game counts lights.
#define FOR_EACH(counter) loop aL, @counter;
#define END_EACH endloop;
#define EACH aL
#else
// One light of each kind, unrolled.
#define POINT_LIGHTS 1
#define DIRECTIONAL_LIGHTS 1
#define SPOT_LIGHTS 1
#define FOR_EACH(counter)
#define END_EACH
#define EACH 0
#endif

// v.xyz = normalize(v.xyz); t.w is scratch.
#define NORMALIZE(v, t) dp3 t.w, v, v; rsq t.w, t.w; mul v.xyz, v, t.w;

// (0, 0.5, 1, log2 e) and (2, 0, 0, 0)
constant constant_values float4;
constant constant_values2 float4;

constant worldviewproj float4x4;
constant worldviewprojLight float4x4;
constant world float4x3;
constant model_to_world float4x3;
constant worldview float4x3;
constant worldviewit float4x3;
constant eye float4;

constant material_ambient float4;
constant material_diffuse float4;
constant material_specular float4;
constant material_emissive float4;
constant material_specular_power float4;

// Three transposed rows a bone; vertices hold bone index x 3.
constant hardware_bone_matrix float4x3 MAX_BONE_COUNT;
constant vertex_blend_matrix_0 float4x3;
constant vertex_blend_matrix_1 float4x3;

#if VS_PROFILE >= 20
constant account_point_light int4;
constant account_directional_light int4;
constant account_spot_light int4;
#endif

constant fog_constant float4;  // start, end, 1 / (end - start), -start / (end - start)
constant ambient_light_color float4;
constant point_light_position float4 POINT_LIGHTS;
constant point_light_attenuation float4 POINT_LIGHTS;  // a0, a1, a2, range
constant point_light_ambient float4 POINT_LIGHTS;
constant point_light_diffuse float4 POINT_LIGHTS;
constant point_light_specular float4 POINT_LIGHTS;
constant directional_light_direction float4 DIRECTIONAL_LIGHTS;  // the way the light travels
constant directional_light_ambient float4 DIRECTIONAL_LIGHTS;
constant directional_light_diffuse float4 DIRECTIONAL_LIGHTS;
constant directional_light_specular float4 DIRECTIONAL_LIGHTS;
constant spot_light_position float4 SPOT_LIGHTS;
constant spot_light_direction float4 SPOT_LIGHTS;
constant spot_light_attenuation float4 SPOT_LIGHTS;
constant spot_light_ambient float4 SPOT_LIGHTS;
constant spot_light_diffuse float4 SPOT_LIGHTS;
constant spot_light_specular float4 SPOT_LIGHTS;
constant spot_light_falloff float4 SPOT_LIGHTS;
constant dot3_light_direction float4 2;  // towards the light
constant dot3_light_diffuse float4 2;
constant shadow_map_directional_light_diffuse float4 4;
constant shadow_map_directional_light_specular float4 4;
constant shadow_map_directional_light_direction float4 4;

constant sun_direction float4;  // towards the sun
constant sun_color float4;      // r, g, b, intensity
constant f_hg float4;
constant beta1_plus_beta2 float4;
constant one_over_beta1_plus_beta2 float4;
constant beta_dash_1 float4;
constant beta_dash_2 float4;
constant terrain_reflectance float4;
constant term_multpliers float4;
constant scattering_fog_constant float4;
constant texture_coordinate_transformation1_1 float4;
constant texture_coordinate_transformation1_2 float4;

// The stage's texture matrix, one row a register.
constant texture_transform_0 float4x4;
constant texture_transform_1 float4x4;
constant texture_transform_2 float4x4;
constant texture_transform_3 float4x4;
constant texture_transform_4 float4x4;
constant texture_transform_5 float4x4;
constant texture_transform_6 float4x4;
constant texture_transform_7 float4x4;
constant clip_plane float4;
constant cube_mapping_texture_transformation float4x3;
constant shadow_slope_bias float4;

// The vertex as the transforms see it: the stream's position and normal,
// or the skinned (world space) ones.
value vpos = in.position;
value vnorm = in.normal;
// World-space position and unit normal.
value opos = in.position;
value onorm = in.normal;
// Unit vector from the eye to the vertex; w the distance.
value eyevec;
// Light sums and the world ambient colour.
value diffuse;
value specular;
value ambient;
// Position seen from the shadow-casting light, and 1 / its w. Vertices
// already in screen space have no light view: their own position stands in.
value plight = in.position;
value rcpw;
// Shadow-map coordinates for texture sets 4 and 5.
value smpick4;
value smpick5;
// Reflection vector for cube maps; eye vector in tangent space; fog factor.
value cube;
value tseye;
value fog;
