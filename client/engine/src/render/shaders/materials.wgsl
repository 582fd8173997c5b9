// The material table (group 2): the pictures of every material in one binding array, the
// samplers the hold bits choose between, the material records and each picture slot's
// companions (a ground picture's normal, surface, steep-slope picture and its metres per
// repeat, where its height lies, its detail grain picture, metres and strength).

struct Companions {
  maps: vec4<u32>,
  more: vec4<u32>,
}

@group(2) @binding(0) var textures: binding_array<texture_2d<f32>, 16384>;
@group(2) @binding(1) var samp_repeat: sampler;
@group(2) @binding(2) var samp_clamp: sampler;
@group(2) @binding(3) var<storage, read> materials: array<Material>;
@group(2) @binding(4) var<storage, read> companions: array<Companions>;
@group(2) @binding(5) var samp_clamp_u: sampler;  // held across, repeated down
@group(2) @binding(6) var samp_clamp_v: sampler;  // repeated across, held down

const H_IN_ALPHA: u32 = 1u;
const H_IN_SURFACE: u32 = 2u;
const HOLD_U: u32 = 1u;
const HOLD_V: u32 = 2u;
const FACE_PUSH: f32 = 0.024;  // metres
const FACE_PUSH_LEVEL: f32 = 1.0;
const FACE_MOVES: u32 = 65536u;
const INSIDE_SHADE: f32 = 0.85;

// A picture slot read with its screen derivatives, through the sampler its hold bits pick:
// 1 held across, 2 held down, 3 held both ways, else repeated.
fn pic_grad(slot: u32, hold: u32, uv: vec2<f32>, ddx: vec2<f32>, ddy: vec2<f32>) -> vec4<f32> {
  switch (hold & 3u) {
    case 1u: {
      return textureSampleGrad(textures[slot], samp_clamp_u, uv, ddx, ddy);
    }
    case 2u: {
      return textureSampleGrad(textures[slot], samp_clamp_v, uv, ddx, ddy);
    }
    case 3u: {
      return textureSampleGrad(textures[slot], samp_clamp, uv, ddx, ddy);
    }
    default: {
      return textureSampleGrad(textures[slot], samp_repeat, uv, ddx, ddy);
    }
  }
}

// The same at a mip level.
fn pic_level(slot: u32, hold: u32, uv: vec2<f32>, level: f32) -> vec4<f32> {
  switch (hold & 3u) {
    case 1u: {
      return textureSampleLevel(textures[slot], samp_clamp_u, uv, level);
    }
    case 2u: {
      return textureSampleLevel(textures[slot], samp_clamp_v, uv, level);
    }
    case 3u: {
      return textureSampleLevel(textures[slot], samp_clamp, uv, level);
    }
    default: {
      return textureSampleLevel(textures[slot], samp_repeat, uv, level);
    }
  }
}

// The weights of the three world planes a projected picture is laid on: |n|⁴, normalised.
fn tri_weights(n: vec3<f32>) -> vec3<f32> {
  let a = abs(n);
  let w = a * a * a * a;
  return w / max(w.x + w.y + w.z, 1e-8);
}

// A projected picture at a world point: one repeat over `metres`, laid on the three planes.
fn tri_pic(slot: u32, p: vec3<f32>, n: vec3<f32>, metres: f32, level: f32) -> vec4<f32> {
  let w = tri_weights(n);
  let k = 1.0 / max(metres, 1e-3);
  let x = pic_level(slot, 0u, p.yz * k, level);
  let y = pic_level(slot, 0u, p.xz * k, level);
  let z = pic_level(slot, 0u, p.xy * k, level);
  return x * w.x + y * w.y + z * w.z;
}

// A projected normal picture's bend of a world normal, by the same planes.
fn tri_bend(slot: u32, p: vec3<f32>, n: vec3<f32>, metres: f32, level: f32, strength: f32) -> vec3<f32> {
  let w = tri_weights(n);
  let k = 1.0 / max(metres, 1e-3);
  let x = (pic_level(slot, 0u, p.yz * k, level).xy * 2.0 - vec2<f32>(1.0, 1.0)) * strength;
  let y = (pic_level(slot, 0u, p.xz * k, level).xy * 2.0 - vec2<f32>(1.0, 1.0)) * strength;
  let z = (pic_level(slot, 0u, p.xy * k, level).xy * 2.0 - vec2<f32>(1.0, 1.0)) * strength;
  let bent = n + vec3<f32>(0.0, x.x, x.y) * w.x + vec3<f32>(y.x, 0.0, y.y) * w.y +
             vec3<f32>(z.x, z.y, 0.0) * w.z;
  return normalize(bent);
}

// A face picture's height pushes a head point along its normal: (edge alpha − 0.5) × 0.024 m ×
// the vertex weight, half as far on an eye's dome; only points that may move, on face
// materials, ever move.
fn face_push(m: Material, extra: u32, uv: vec2<f32>, p: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
  if ((m.flags & M_FACE) == 0u || (extra & FACE_MOVES) == 0u) {
    return p;
  }
  let weight = 1.0 - f32((extra >> 8u) & 255u) / 255.0;
  let e = textureSampleLevel(textures[m.views >> 16u], samp_clamp, uv, FACE_PUSH_LEVEL);
  return p + n * ((e.a - 0.5) * FACE_PUSH * weight * (1.0 - 0.5 * e.b));
}
