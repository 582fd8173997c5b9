#include <ostrel/assets/common.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

AssetResult<Sphere> decode_sphere(dat::Cursor& cursor) {
  auto center = OSTREL_TRY(cursor.vec3());
  auto radius = OSTREL_TRY(cursor.f32());
  return Sphere{center, radius};
}

AssetResult<Plane> decode_plane(dat::Cursor& cursor) {
  auto normal = OSTREL_TRY(cursor.vec3());
  auto d = OSTREL_TRY(cursor.f32());
  return Plane{normal, d};
}

AssetResult<VertexArray> VertexArray::decode_in(dat::Cursor& cursor, bool modern) {
  auto type = OSTREL_TRY(cursor.u32());
  if (type != 1) {
    return std::unexpected(AssetError::unsupported("vertex-array type", type));
  }
  auto count = OSTREL_TRY(cursor.u32());
  VertexArray array;
  array.vertex_type = type;
  for (std::uint32_t i = 0; i < count; ++i) {
    SwVertex vertex;
    vertex.id = OSTREL_TRY(cursor.i16());
    auto uv_count = OSTREL_TRY(cursor.u16());
    vertex.position = OSTREL_TRY(cursor.vec3());
    vertex.normal = OSTREL_TRY(cursor.vec3());
    for (std::uint16_t k = 0; k < uv_count; ++k) {
      auto u = OSTREL_TRY(cursor.f32());
      auto v = OSTREL_TRY(cursor.f32());
      vertex.uvs.emplace_back(u, v);
    }
    if (!modern) {
      cursor.align4();
    }
    array.vertices.push_back(std::move(vertex));
  }
  return array;
}

namespace {

AssetResult<std::vector<std::uint8_t>> read_u8s(dat::Cursor& cursor, std::size_t count) {
  auto bytes = OSTREL_TRY(cursor.bytes(count));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

AssetResult<std::vector<std::int16_t>> read_i16s(dat::Cursor& cursor, std::uint64_t count) {
  std::vector<std::int16_t> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto value = OSTREL_TRY(cursor.i16());
    out.push_back(value);
  }
  return out;
}

}  // namespace

AssetResult<Polygon> Polygon::decode_in(dat::Cursor& cursor, bool modern) {
  Polygon polygon;
  polygon.poly_id = OSTREL_TRY(cursor.i16());
  polygon.num_pts = OSTREL_TRY(cursor.u8());
  polygon.stippling = OSTREL_TRY(cursor.u8());
  polygon.sides_type = OSTREL_TRY(cursor.i32());
  polygon.pos_surface = OSTREL_TRY(cursor.u16());
  polygon.neg_surface = OSTREL_TRY(cursor.u16());
  for (std::uint8_t i = 0; i < polygon.num_pts; ++i) {
    auto vertex = OSTREL_TRY(cursor.u16());
    polygon.vertex_ids.push_back(vertex);
  }
  if ((polygon.stippling & kNoPosUvs) == 0) {
    polygon.pos_uv_indices = OSTREL_TRY(read_u8s(cursor, polygon.num_pts));
  }
  if (polygon.sides_type == 1) {
    // The negative side mirrors the positive one, surface included, whatever was stored.
    polygon.neg_uv_indices = polygon.pos_uv_indices;
    polygon.neg_surface = polygon.pos_surface;
  } else if (polygon.sides_type == 2 && (polygon.stippling & kNoNegUvs) == 0) {
    polygon.neg_uv_indices = OSTREL_TRY(read_u8s(cursor, polygon.num_pts));
  }
  if (!modern) {
    cursor.align4();
  }
  return polygon;
}

namespace {

bool has_positive_child(std::uint32_t tag) {
  switch (tag) {
    case bsp_tag::kBPIN:
    case bsp_tag::kBPnN:
    case bsp_tag::kPort:
    case bsp_tag::kBPIn:
    case bsp_tag::kBPnn:
      return true;
    default:
      return false;
  }
}

bool has_negative_child(std::uint32_t tag) {
  switch (tag) {
    case bsp_tag::kBPIN:
    case bsp_tag::kBPnN:
    case bsp_tag::kPort:
    case bsp_tag::kBpIN:
    case bsp_tag::kBpnN:
      return true;
    default:
      return false;
  }
}

constexpr std::uint32_t kNoParent = 0xFFFFFFFF;

struct BspStep {
  enum class Action : std::uint8_t { ReadPositive, ReadNegative, ReadRoot, ReadTail };
  Action action = Action::ReadRoot;
  // The parent for the read steps, the node itself for the tail step.
  std::uint32_t node = kNoParent;
};

AssetResult<void> read_bsp_tail(dat::Cursor& cursor, BspNode& node, BspTreeKind kind, bool modern) {
  switch (kind) {
    case BspTreeKind::Drawing: {
      node.sphere = OSTREL_TRY(decode_sphere(cursor));
      auto poly_count = OSTREL_TRY(cursor.u32());
      std::uint32_t portal_count = 0;
      if (node.tag == bsp_tag::kPort) {
        portal_count = OSTREL_TRY(cursor.u32());
      }
      node.in_polys = OSTREL_TRY(read_i16s(cursor, poly_count));
      for (std::uint32_t i = 0; i < portal_count; ++i) {
        auto first = OSTREL_TRY(cursor.i16());
        auto second = OSTREL_TRY(cursor.i16());
        node.in_portals.emplace_back(first, second);
      }
      if (!modern) {
        cursor.align4();
      }
      return {};
    }
    case BspTreeKind::Physics:
      if (node.tag != bsp_tag::kPort) {
        node.sphere = OSTREL_TRY(decode_sphere(cursor));
      }
      return {};
    case BspTreeKind::Cell:
      return {};
  }
  return {};
}

}  // namespace

AssetResult<BspTree> BspTree::decode_in(dat::Cursor& cursor, BspTreeKind kind, bool modern) {
  // An explicit stack keeps the call depth constant however deep the stored tree is; every
  // push follows a 20-byte tag and plane, so the stack is bounded by the payload.
  BspTree tree;
  std::vector<BspStep> pending{{BspStep::Action::ReadRoot, kNoParent}};
  while (!pending.empty()) {
    const BspStep step = pending.back();
    pending.pop_back();
    if (step.action == BspStep::Action::ReadTail) {
      OSTREL_TRY_VOID(read_bsp_tail(cursor, tree.nodes[step.node], kind, modern));
      continue;
    }
    const auto index = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes.emplace_back();
    if (step.action == BspStep::Action::ReadPositive) {
      tree.nodes[step.node].pos_child = index;
    } else if (step.action == BspStep::Action::ReadNegative) {
      tree.nodes[step.node].neg_child = index;
    }
    auto tag = OSTREL_TRY(cursor.u32());
    tree.nodes[index].tag = tag;
    if (tag == bsp_tag::kLeaf) {
      BspNode& leaf = tree.nodes[index];
      leaf.leaf_index = OSTREL_TRY(cursor.u32());
      if (kind == BspTreeKind::Physics) {
        leaf.solid = OSTREL_TRY(cursor.i32());
        leaf.sphere = OSTREL_TRY(decode_sphere(cursor));
        auto poly_count = OSTREL_TRY(cursor.u32());
        leaf.in_polys = OSTREL_TRY(read_i16s(cursor, poly_count));
        if (!modern) {
          cursor.align4();
        }
      }
      continue;
    }
    tree.nodes[index].plane = OSTREL_TRY(decode_plane(cursor));
    pending.push_back({BspStep::Action::ReadTail, index});
    if (has_negative_child(tag)) {
      pending.push_back({BspStep::Action::ReadNegative, index});
    }
    if (has_positive_child(tag)) {
      pending.push_back({BspStep::Action::ReadPositive, index});
    }
  }
  return tree;
}

void write_form(std::string& out, const SwVertex& value) {
  RecordForm(out, "SwVertex")
      .field("id", value.id)
      .field("position", value.position)
      .field("normal", value.normal)
      .field("uvs", value.uvs)
      .end();
}

void write_form(std::string& out, const VertexArray& value) {
  RecordForm(out, "VertexArray")
      .field("vertex_type", value.vertex_type)
      .field("vertices", value.vertices)
      .end();
}

void write_form(std::string& out, const Polygon& value) {
  RecordForm(out, "Polygon")
      .field("poly_id", value.poly_id)
      .field("num_pts", value.num_pts)
      .field("stippling", value.stippling)
      .field("sides_type", value.sides_type)
      .field("pos_surface", value.pos_surface)
      .field("neg_surface", value.neg_surface)
      .field("vertex_ids", value.vertex_ids)
      .field("pos_uv_indices", value.pos_uv_indices)
      .field("neg_uv_indices", value.neg_uv_indices)
      .end();
}

void write_form(std::string& out, BspTreeKind value) {
  switch (value) {
    case BspTreeKind::Drawing:
      out += "Drawing";
      return;
    case BspTreeKind::Physics:
      out += "Physics";
      return;
    case BspTreeKind::Cell:
      out += "Cell";
      return;
  }
}

void write_form(std::string& out, const BspNode& value) {
  RecordForm(out, "BspNode")
      .raw_field("tag", primitives::hex(value.tag, 8))
      .field("plane", value.plane)
      .field("pos_child", value.pos_child)
      .field("neg_child", value.neg_child)
      .field("sphere", value.sphere)
      .field("leaf_index", value.leaf_index)
      .field("solid", value.solid)
      .field("in_polys", value.in_polys)
      .field("in_portals", value.in_portals)
      .end();
}

void write_form(std::string& out, const BspTree& value) {
  RecordForm(out, "BspTree").field("nodes", value.nodes).end();
}

}  // namespace ostrel::assets
