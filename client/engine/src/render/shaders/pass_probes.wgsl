// The bounce-light probes as the lighting reads them (group 3): a grid of 32 × 32 × 8 probes
// round the eye, each the radiance's constant and linear terms per channel.

struct Probe {
  r: vec4<f32>,
  g: vec4<f32>,
  b: vec4<f32>,
  state: vec4<f32>,  // xyz the cell it holds, w its weight
  life: vec4<f32>,
}

struct ProbeGrid {
  base: vec4<f32>,  // the grid's first cell; w the probe lamps
  dims: vec4<u32>,
  spacing: vec4<f32>,
}

@group(3) @binding(7) var<storage, read> probes: array<Probe>;
@group(3) @binding(8) var<uniform> probe_grid: ProbeGrid;

// The bounce light at a point along a normal: rgb its light, w the weight of the probes that
// gave it.
fn probe_light(p: vec3<f32>, n: vec3<f32>) -> vec4<f32> {
  let cell = floor(p / probe_grid.spacing.xyz);
  let dims = vec3<i32>(probe_grid.dims.xyz);
  let c = vec3<i32>(cell);
  let slot3 = ((c % dims) + dims) % dims;
  let slot = u32(slot3.x + dims.x * slot3.y + dims.x * dims.y * slot3.z);
  let probe = probes[slot];
  if (any(probe.state.xyz != cell) || probe.state.w <= 0.0) {
    return vec4<f32>(0.0, 0.0, 0.0, 0.0);
  }
  let basis = vec4<f32>(1.0, n);
  let light = max(vec3<f32>(dot(probe.r, basis), dot(probe.g, basis), dot(probe.b, basis)) / PI,
                  vec3<f32>(0.0, 0.0, 0.0));
  return vec4<f32>(light, probe.state.w);
}
