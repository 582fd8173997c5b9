// The scene store's records (group 1): the drawn instances, the visible list (instance and
// draw entries), the terrain cells, the room volumes that cut the ground and their lists.
// Binding 5 of the scene layout is the forward text's `particles`.

@group(1) @binding(0) var<storage, read> instances: array<Instance>;
@group(1) @binding(1) var<storage, read> visible: array<vec2<u32>>;
@group(1) @binding(2) var<storage, read> cells: array<TerrainCell>;
// Each cut: its box (minimum corner with the plane count in w, maximum corner), then its
// planes, a point inside where dot(n, p) + d >= 0 for every one.
@group(1) @binding(3) var<storage, read> cuts: array<vec4<f32>>;
@group(1) @binding(4) var<storage, read> cut_lists: array<u32>;

// Whether a point lies inside the cut that starts at `first`.
fn inside_cut(first: u32, p: vec3<f32>) -> bool {
  let low = cuts[first];
  let high = cuts[first + 1u];
  if (any(p < low.xyz) || any(p > high.xyz)) {
    return false;
  }
  let planes = u32(low.w);
  for (var i = 0u; i < planes; i++) {
    let plane = cuts[first + 2u + i];
    if (dot(plane.xyz, p) + plane.w < 0.0) {
      return false;
    }
  }
  return true;
}

// Whether a ground point of a terrain cell lies inside one of the rooms cut out of it.
fn cut_away(cell: TerrainCell, p: vec3<f32>) -> bool {
  if (frame.switches.y == 0u) {
    return false;
  }
  for (var i = 0u; i < cell.cut_count; i++) {
    if (inside_cut(cut_lists[cell.cut_first + i], p)) {
      return true;
    }
  }
  return false;
}
