// Face detail for players' face and hair pictures: what `face_detail` gives a pixel of a face
// material. Skin is rough 0.52, hair 0.62 and the eyes 0.04; the relief bends by strength 4.
// This text gives every face its defaults from the face and edge maps (its colour unchanged,
// its skin and region shares, the regions' roughness, an unbent relief); the refinements at
// close range (edge-aware smoothing, stray hairs, strands along the flow, skin pores of 1.1 mm,
// grain of 0.5 mm and mottle of 14 mm) lay over these defaults.

struct Face {
  c: vec4<f32>,  // the colour
  rough: f32,
  region: f32,  // how much the face's regions cover
  skin: f32,
  t: vec3<f32>,  // the relief as a tangent-space normal
}

const FACE_SKIN_ROUGH: f32 = 0.52;
const FACE_HAIR_ROUGH: f32 = 0.62;
const FACE_EYE_ROUGH: f32 = 0.04;
const FACE_RELIEF: f32 = 4.0;

fn face_detail(m: Material, colour: vec4<f32>, uv: vec2<f32>, duv_dx: vec2<f32>,
               duv_dy: vec2<f32>, hold: u32, local: vec3<f32>, wdx: vec3<f32>, wdy: vec3<f32>,
               border: f32) -> Face {
  // The maps are read with both axes held, so a picture's far side never bleeds in.
  let f = textureSampleGrad(textures[m.views & 0xFFFFu], samp_clamp, uv, duv_dx, duv_dy);
  let ex = textureSampleGrad(textures[m.views >> 16u], samp_clamp, uv, duv_dx, duv_dy);
  let hair = f.b;
  let eye = ex.b;
  let skin = min(f.a, 1.0 - hair) * (1.0 - eye);
  var face: Face;
  face.c = colour;
  face.skin = skin;
  face.region = clamp(skin + hair + eye, 0.0, 1.0);
  face.rough = (FACE_SKIN_ROUGH * skin + FACE_HAIR_ROUGH * hair + FACE_EYE_ROUGH * eye) /
               max(skin + hair + eye, 0.001);
  face.t = vec3<f32>(0.0, 0.0, 1.0);
  return face;
}
