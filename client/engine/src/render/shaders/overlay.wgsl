// The interface's triangles, blended as premultiplied sRGB numbers, and the world marks, which
// are hidden behind later rounds' grounds and where the world stands in front of them.

struct VsIn {
  @location(0) position: vec3<f32>,
  @location(1) colour: u32,
  @location(2) uv: vec2<f32>,
}

struct VsOut {
  @builtin(position) position: vec4<f32>,
  @location(0) colour: vec4<f32>,
  @location(1) uv: vec2<f32>,
  // The distance from the eye in metres, 0 for a mark the world never hides.
  @location(2) @interpolate(flat) distance: f32,
}

struct WorldDepth {
  // The world depth's size over the picture's, the near plane, the masks used.
  params: vec4<f32>,
  masks: array<vec4<f32>, 16>,
}

@group(0) @binding(0) var picture: texture_2d<f32>;
@group(0) @binding(1) var pick: sampler;
@group(1) @binding(0) var world_depth: texture_depth_2d;
@group(1) @binding(1) var<uniform> W: WorldDepth;

// 0xAARRGGBB as red, green, blue, alpha.
fn unpack(c: u32) -> vec4<f32> {
  let r = f32((c >> 16u) & 0xFFu);
  let g = f32((c >> 8u) & 0xFFu);
  let b = f32(c & 0xFFu);
  let a = f32((c >> 24u) & 0xFFu);
  return vec4<f32>(r, g, b, a) / 255.0;
}

fn placed(in: VsIn, distance: f32) -> VsOut {
  var out: VsOut;
  out.position = vec4<f32>(in.position.xy, 0.0, 1.0);
  out.colour = unpack(in.colour);
  out.uv = in.uv;
  out.distance = distance;
  return out;
}

@vertex
fn vs(in: VsIn) -> VsOut {
  return placed(in, 0.0);
}

@vertex
fn vs_world(in: VsIn) -> VsOut {
  return placed(in, in.position.z);
}

fn image(in: VsOut) -> vec4<f32> {
  let t = textureSample(picture, pick, in.uv) * in.colour;
  return vec4<f32>(t.rgb * t.a, t.a);
}

// The picture gives only the glyph's coverage.
fn text(in: VsOut) -> vec4<f32> {
  let a = textureSample(picture, pick, in.uv).a * in.colour.a;
  return vec4<f32>(in.colour.rgb * a, a);
}

// A pale wash stands for inverting, since the picture cannot see the world under it.
fn invert(in: VsOut) -> vec4<f32> {
  let a = textureSample(picture, pick, in.uv).a * in.colour.a * 0.45;
  return vec4<f32>(a, a, a, a);
}

// Pictures that are premultiplied already, as a preview's.
fn premultiplied(in: VsOut) -> vec4<f32> {
  return textureSample(picture, pick, in.uv) * in.colour.a;
}

fn hidden(in: VsOut) -> bool {
  let p = in.position.xy;
  let masks = min(u32(W.params.w), 16u);
  for (var m: u32 = 0u; m < masks; m++) {
    let r = W.masks[m];
    if (p.x >= r.x && p.x < r.z && p.y >= r.y && p.y < r.w) {
      return true;
    }
  }
  if (in.distance <= 0.0) {
    return false;
  }
  let last = vec2<i32>(textureDimensions(world_depth)) - vec2<i32>(1);
  let at = clamp(vec2<i32>(p * W.params.xy), vec2<i32>(0), last);
  let depth = textureLoad(world_depth, at, 0);
  if (depth <= 0.0) {
    return false;
  }
  // Reversed depth without a far plane; a little grace keeps a mark on the ground.
  let world = W.params.z / depth;
  return world < in.distance * 0.98 - 0.15;
}

@fragment
fn fs_image(in: VsOut) -> @location(0) vec4<f32> {
  return image(in);
}

@fragment
fn fs_text(in: VsOut) -> @location(0) vec4<f32> {
  return text(in);
}

@fragment
fn fs_invert(in: VsOut) -> @location(0) vec4<f32> {
  return invert(in);
}

@fragment
fn fs_premultiplied(in: VsOut) -> @location(0) vec4<f32> {
  return premultiplied(in);
}

@fragment
fn fs_world_image(in: VsOut) -> @location(0) vec4<f32> {
  let c = image(in);
  if (hidden(in)) {
    discard;
  }
  return c;
}

@fragment
fn fs_world_text(in: VsOut) -> @location(0) vec4<f32> {
  let c = text(in);
  if (hidden(in)) {
    discard;
  }
  return c;
}

@fragment
fn fs_world_invert(in: VsOut) -> @location(0) vec4<f32> {
  let c = invert(in);
  if (hidden(in)) {
    discard;
  }
  return c;
}

@fragment
fn fs_world_premultiplied(in: VsOut) -> @location(0) vec4<f32> {
  let c = premultiplied(in);
  if (hidden(in)) {
    discard;
  }
  return c;
}
