// The blur under the interface's see-through grounds, at the reduced target size: the world
// (or the interface drawn before a round) shrunk by a mean over the span × span output pixels
// of each target texel, a later round's world stacked under the earlier rounds and that
// interface, and a separable Gaussian, across and then up and down.

struct Frost {
  // The output's pixel size, then the target's texel size.
  texel: vec4<f32>,
  // Sigma and taps each side in target texels, the span in output pixels, 0.
  blur: vec4<f32>,
  // The round, 1 when the interface is laid over in sRGB encoding, 0, 0.
  stack: vec4<f32>,
}

struct Grounds {
  // The grounds (at most 16), the rounds, 0, 0.
  count: vec4<u32>,
  rects: array<vec4<f32>, 16>,
  strength: array<vec4<f32>, 4>,
  round: array<vec4<u32>, 4>,
}

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var lin: sampler;
@group(0) @binding(2) var<uniform> F: Frost;
@group(0) @binding(3) var blurred: texture_2d_array<f32>;
@group(0) @binding(4) var below: texture_2d_array<f32>;
@group(0) @binding(5) var<uniform> grounds: Grounds;

struct BlurIn {
  @builtin(position) position: vec4<f32>,
}

@vertex
fn vs(@builtin(vertex_index) i: u32) -> BlurIn {
  let x = f32((i << 1u) & 2u);
  let y = f32(i & 2u);
  var out: BlurIn;
  out.position = vec4<f32>(2.0 * x - 1.0, 1.0 - 2.0 * y, 0.0, 1.0);
  return out;
}

// Each filtered tap falls between two by two output pixels, so n × n taps cover the span ×
// span pixels of the texel.
fn mean(p: vec2<f32>) -> vec4<f32> {
  let uv = p * F.texel.zw;
  let n = max(u32(F.blur.z) / 2u, 1u);
  var sum = vec4<f32>(0.0);
  for (var i: u32 = 0u; i < n; i++) {
    for (var j: u32 = 0u; j < n; j++) {
      let offset = vec2<f32>(f32(2u * i) - f32(n) + 1.0, f32(2u * j) - f32(n) + 1.0);
      sum += textureSampleLevel(src, lin, uv + offset * F.texel.xy, 0.0);
    }
  }
  return sum / f32(n * n);
}

// The largest strength among the grounds of round k that hold the output position.
fn round_strength(px: vec2<f32>, k: u32) -> f32 {
  var s = 0.0;
  let count = min(grounds.count.x, 16u);
  for (var g: u32 = 0u; g < count; g++) {
    let r = grounds.rects[g];
    let inside = px.x >= r.x && px.x < r.z && px.y >= r.y && px.y < r.w;
    if (inside && grounds.round[g / 4u][g % 4u] == k) {
      s = max(s, grounds.strength[g / 4u][g % 4u]);
    }
  }
  return s;
}

fn blur(p: vec2<f32>, direction: vec2<i32>) -> vec4<f32> {
  let n = i32(F.blur.y);
  let k = -0.5 / (F.blur.x * F.blur.x);
  let last = vec2<i32>(textureDimensions(src)) - vec2<i32>(1);
  let t = vec2<i32>(p);
  var sum = vec3<f32>(0.0);
  var weights = 0.0;
  for (var i: i32 = -n; i <= n; i++) {
    let w = exp(f32(i * i) * k);
    let at = clamp(t + direction * i, vec2<i32>(0), last);
    sum += w * textureLoad(src, at, 0).rgb;
    weights += w;
  }
  return vec4<f32>(sum / weights, 1.0);
}

@fragment
fn fs_down(in: BlurIn) -> @location(0) vec4<f32> {
  return vec4<f32>(mean(in.position.xy).rgb, 1.0);
}

@fragment
fn fs_down_ui(in: BlurIn) -> @location(0) vec4<f32> {
  return mean(in.position.xy);
}

// The world as the composite would show it with only the interface drawn before this round:
// the earlier rounds' blurs under their grounds, then that interface over them.
@fragment
fn fs_stack(in: BlurIn) -> @location(0) vec4<f32> {
  let p = in.position.xy;
  let t = vec2<i32>(p);
  let px = p * F.blur.z;
  let k = u32(F.stack.x);
  var c = mean(p).rgb;
  for (var j: u32 = 0u; j < k; j++) {
    let s = round_strength(px, j);
    if (s > 0.0) {
      c = mix(c, textureLoad(blurred, t, i32(j), 0).rgb, vec3<f32>(s));
    }
  }
  let u = textureLoad(below, t, i32(k) - 1, 0);
  if (F.stack.y > 0.5) {
    c = srgb_decode(u.rgb + srgb_encode(clamp(c, vec3<f32>(0.0), vec3<f32>(1.0))) * (1.0 - u.a));
  } else {
    c = u.rgb + c * (1.0 - u.a);
  }
  return vec4<f32>(c, 1.0);
}

@fragment
fn fs_across(in: BlurIn) -> @location(0) vec4<f32> {
  return blur(in.position.xy, vec2<i32>(1, 0));
}

@fragment
fn fs_down_blur(in: BlurIn) -> @location(0) vec4<f32> {
  return blur(in.position.xy, vec2<i32>(0, 1));
}
