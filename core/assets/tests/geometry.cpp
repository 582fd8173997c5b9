#include <ostrel/assets/geometry.hpp>

#include <ostrel/primitives/record_form.hpp>

#include "payload_builder.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::expect_overrun;
using test::expect_trailing;
using test::expect_unsupported;
using test::id;
using test::Payload;

constexpr ContainerEra kClassic = ContainerEra::Classic;
constexpr ContainerEra kModern = ContainerEra::Modern;

// A vertex with one uv pair: 36 bytes, so its alignment only shows from an odd start.
void vertex(Payload& p, std::int16_t number, float x) {
  p.i16(number).u16(1).f32s({x, 2, 3}).f32s({0, 0, 1}).f32s({0.5F, 0.25F});
}

// A triangle with positive uv indices only (sides_type 0): 12 + 2*3 + 3 = 21 bytes.
void triangle(Payload& p, std::int16_t number, bool modern) {
  p.i16(number).u8(3).u8(0).i32(0).u16(7).u16(9).u16(0).u16(1).u16(0).raw({0, 0, 0});
  if (!modern) {
    p.align4();
  }
}

void physics_leaf(Payload& p, bool modern) {
  p.u32(bsp_tag::kLeaf).u32(5).i32(1).f32s({1, 2, 3, 4}).u32(1).i16(0);
  if (!modern) {
    p.align4();
  }
}

// A 'BPIN' drawing root with two leaves; the root's tail follows both leaves.
void drawing_tree(Payload& p, bool modern) {
  p.u32(bsp_tag::kBPIN).f32s({0, 0, 1, -2});
  p.u32(bsp_tag::kLeaf).u32(0);
  p.u32(bsp_tag::kLeaf).u32(1);
  p.f32s({0, 0, 0, 10}).u32(1).i16(3);
  if (!modern) {
    p.align4();
  }
}

Payload gfxobj_payload(bool modern, std::uint32_t flags, std::uint32_t surface_count = 1) {
  Payload p;
  p.u32(0x01000010).u32(flags);
  if (modern) {
    p.compressed(surface_count);
  } else {
    p.u32(surface_count);
  }
  for (std::uint32_t i = 0; i < surface_count; ++i) {
    p.u32(0x08000000 + i);
  }
  p.u32(1).u32(2);
  vertex(p, 0, 1);
  if (!modern) {
    p.align4();
  }
  vertex(p, 1, 4);
  if (!modern) {
    p.align4();
  }
  if ((flags & kGfxObjHasPhysics) != 0) {
    modern ? p.compressed(1) : p.u32(1);
    triangle(p, 0, modern);
    physics_leaf(p, modern);
  }
  p.f32s({1, 1, 1});
  if ((flags & kGfxObjHasDrawing) != 0) {
    modern ? p.compressed(1) : p.u32(1);
    triangle(p, 1, modern);
    drawing_tree(p, modern);
  }
  if (modern && (flags & kGfxObjHasDegrade) != 0) {
    p.u32(0x11000099);
  }
  if (!modern) {
    p.align4();
  }
  return p;
}

TEST(GfxObj, BothReadingsDecodeTheSameMeshFromTheirOwnLayouts) {
  const auto modern =
      GfxObj::decode_payload_in(kModern, id(0x01000010), gfxobj_payload(true, 0x0B).bytes);
  const auto classic =
      GfxObj::decode_payload_in(kClassic, id(0x01000010), gfxobj_payload(false, 0x03).bytes);
  ASSERT_TRUE(modern.has_value()) << modern.error().message();
  ASSERT_TRUE(classic.has_value()) << classic.error().message();

  EXPECT_EQ(modern->surfaces, std::vector<DataId>{id(0x08000000)});
  ASSERT_EQ(modern->vertex_array.vertices.size(), 2U);
  EXPECT_EQ(modern->vertex_array.vertices[1].position, (Vec3{4, 2, 3}));
  EXPECT_EQ(modern->vertex_array.vertices[1].uvs,
            (std::vector<std::pair<float, float>>{{0.5F, 0.25F}}));
  ASSERT_EQ(modern->physics_polygons.size(), 1U);
  EXPECT_EQ(modern->physics_polygons[0].vertex_ids, (std::vector<std::uint16_t>{0, 1, 0}));
  ASSERT_TRUE(modern->physics_bsp.has_value());
  ASSERT_EQ(modern->physics_bsp->nodes.size(), 1U);
  EXPECT_EQ(modern->physics_bsp->nodes[0].solid, 1);
  EXPECT_EQ(modern->physics_bsp->nodes[0].in_polys, std::vector<std::int16_t>{0});
  ASSERT_TRUE(modern->drawing_bsp.has_value());
  ASSERT_EQ(modern->drawing_bsp->nodes.size(), 3U);
  EXPECT_EQ(modern->did_degrade, id(0x11000099));
  // The classic mesh names its degrade record after its own id.
  EXPECT_EQ(classic->did_degrade, id(0x11000010));

  GfxObj same = *classic;
  same.flags = modern->flags;
  same.did_degrade = modern->did_degrade;
  EXPECT_EQ(same, *modern) << primitives::to_form(same) << "\n" << primitives::to_form(*modern);
}

TEST(GfxObj, ModernCountsArePackedAndClassicCountsTakeFourBytes) {
  const Payload modern = gfxobj_payload(true, kGfxObjHasDrawing, 300);
  const Payload classic = gfxobj_payload(false, kGfxObjHasDrawing, 300);
  // 300 surfaces: two bytes instead of four; one drawn polygon: one byte instead of four.
  EXPECT_EQ(modern.bytes[8], 0x81);
  EXPECT_EQ(modern.bytes[9], 0x2C);
  auto m = GfxObj::decode_payload_in(kModern, id(0x01000010), modern.bytes);
  auto c = GfxObj::decode_payload_in(kClassic, id(0x01000010), classic.bytes);
  ASSERT_TRUE(m.has_value()) << m.error().message();
  ASSERT_TRUE(c.has_value()) << c.error().message();
  EXPECT_EQ(m->surfaces.size(), 300U);
  EXPECT_EQ(c->surfaces, m->surfaces);
  EXPECT_EQ(m->polygons, c->polygons);
}

TEST(GfxObj, ModernMeshWithoutFlagsHasNoDegradeAndRefusesOneExtraByte) {
  const Payload p = gfxobj_payload(true, 0);
  auto decoded = GfxObj::decode_payload(id(0x01000010), p.bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->did_degrade.has_value());
  EXPECT_FALSE(decoded->physics_bsp.has_value());
  EXPECT_TRUE(decoded->polygons.empty());
  const auto longer = p.with_extra(1);
  const auto result = GfxObj::decode_payload(id(0x01000010), longer);
  expect_trailing(result, 1);
  EXPECT_EQ(result.error().message(), "decoder stopped 1 bytes before the end of the payload");
}

TEST(GfxObj, ClassicTriangleStripsAreRefusedAfterTheRestIsRead) {
  auto result =
      GfxObj::decode_payload_in(kClassic, id(0x01000010), gfxobj_payload(false, 0x04).bytes);
  expect_unsupported(result, "triangle-strip block", 4);
  EXPECT_EQ(result.error().message(), "triangle-strip block: unsupported value 4");
  // A short classic mesh with the bit set fails on its length first.
  expect_overrun(
      GfxObj::decode_payload_in(kClassic, id(0x01000010), gfxobj_payload(false, 0x04).cut(20)), 4);
  // The bit means nothing in the modern data.
  EXPECT_TRUE(GfxObj::decode_payload_in(kModern, id(0x01000010), gfxobj_payload(true, 0x04).bytes));
}

TEST(GfxObj, WrongDirectoryIdNamesThePayloadIdFirst) {
  auto result = GfxObj::decode_payload(id(0x01000011), gfxobj_payload(true, 0).bytes);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, AssetError::Kind::IdMismatch);
  EXPECT_EQ(result.error().message(), "payload declares id 0x01000010, directory says 0x01000011");
  // Leftover bytes are reported before the id.
  expect_trailing(GfxObj::decode_payload(id(0x01000011), gfxobj_payload(true, 0).with_extra(2)), 2);
}

TEST(GfxObj, EveryCutOfBothReadingsFailsWithOverrun) {
  test::expect_prefixes_overrun<GfxObj>(kModern, id(0x01000010), gfxobj_payload(true, 0x0B),
                                        gfxobj_payload(true, 0x0B).size());
  const Payload classic = gfxobj_payload(false, 0x03);
  // The classic mesh's final padding may be missing.
  test::expect_prefixes_overrun<GfxObj>(kClassic, id(0x01000010), classic, classic.size() - 3);
}

TEST(GfxObj, EmptyPayloadLacksFourBytes) {
  auto result = GfxObj::decode_payload(id(1), {});
  expect_overrun(result, 4);
  EXPECT_EQ(result.error().message(), "decoder read 4 bytes past the end of the payload");
}

TEST(VertexArray, OtherTypesAreRefusedBeforeAnyVertex) {
  Payload p;
  p.u32(2).u32(0xFFFFFFFF);
  dat::Cursor cursor(p.bytes);
  auto result = VertexArray::decode_in(cursor, true);
  expect_unsupported(result, "vertex-array type", 2);
  EXPECT_EQ(cursor.pos, 4U);
}

TEST(VertexArray, ClassicReadingAlignsAfterEveryVertexFromAnOddStart) {
  Payload p;
  p.u8(0xEE).u32(1).u32(2);                  // starts at offset 1
  p.i16(1).u16(0).f32s({1, 2, 3, 0, 0, 1});  // 28 bytes, ends at 37
  p.zeros(3);
  p.i16(2).u16(0).f32s({4, 5, 6, 0, 0, 1});  // 40 to 68, already aligned
  dat::Cursor classic(p.bytes);
  classic.pos = 1;
  auto read = VertexArray::decode_in(classic, false);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->vertices[1].position, (Vec3{4, 5, 6}));
  EXPECT_EQ(classic.pos, p.size());

  Payload packed;
  packed.u8(0xEE).u32(1).u32(2);
  packed.i16(1).u16(0).f32s({1, 2, 3, 0, 0, 1});
  packed.i16(2).u16(0).f32s({4, 5, 6, 0, 0, 1});
  dat::Cursor modern(packed.bytes);
  modern.pos = 1;
  auto same = VertexArray::decode_in(modern, true);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(*same, *read);
  EXPECT_EQ(modern.pos, packed.size());
}

TEST(VertexArray, HugeCountInShortPayloadFailsAtTheEnd) {
  Payload p;
  p.u32(1).u32(0xFFFFFFFF).i16(0).u16(0xFFFF);
  dat::Cursor cursor(p.bytes);
  expect_overrun(VertexArray::decode_in(cursor, true), 12);
}

TEST(Polygon, SidesTypesDecideTheNegativeSide) {
  struct Case {
    std::int32_t sides_type;
    std::uint8_t stippling;
    bool stores_pos;
    bool stores_neg;
    bool pos_present;
    bool neg_present;
  };
  const Case cases[] = {
      {1, 0x00, true, false, true, true},  {2, 0x00, true, true, true, true},
      {2, 0x08, true, false, true, false}, {1, 0x04, false, false, false, false},
      {0, 0x00, true, false, true, false}, {2, 0x04, false, true, false, true},
  };
  for (const Case& c : cases) {
    Payload p;
    p.i16(4).u8(3).u8(c.stippling).i32(c.sides_type).u16(11).u16(22).u16(0).u16(1).u16(2);
    if (c.stores_pos) {
      p.raw({1, 2, 3});
    }
    if (c.stores_neg) {
      p.raw({4, 5, 6});
    }
    const std::size_t data_end = p.size();
    p.align4();
    dat::Cursor modern(p.bytes);
    auto polygon = Polygon::decode_in(modern, true);
    ASSERT_TRUE(polygon.has_value()) << c.sides_type;
    EXPECT_EQ(modern.pos, data_end) << c.sides_type << " " << int{c.stippling};
    EXPECT_EQ(polygon->pos_uv_indices.has_value(), c.pos_present);
    EXPECT_EQ(polygon->neg_uv_indices.has_value(), c.neg_present);
    if (c.sides_type == 1) {
      EXPECT_EQ(polygon->neg_surface, 11);
      EXPECT_EQ(polygon->neg_uv_indices, polygon->pos_uv_indices);
    } else {
      EXPECT_EQ(polygon->neg_surface, 22);
    }
    dat::Cursor classic(p.bytes);
    ASSERT_TRUE(Polygon::decode_in(classic, false).has_value());
    EXPECT_EQ(classic.pos, p.size());
  }
}

TEST(BspTree, DrawingRootWithTwoLeavesIsPreOrder) {
  Payload p;
  drawing_tree(p, true);
  dat::Cursor cursor(p.bytes);
  auto tree = BspTree::decode_in(cursor, BspTreeKind::Drawing, true);
  ASSERT_TRUE(tree.has_value()) << tree.error().message();
  ASSERT_EQ(tree->nodes.size(), 3U);
  EXPECT_EQ(tree->nodes[0].pos_child, 1U);
  EXPECT_EQ(tree->nodes[0].neg_child, 2U);
  EXPECT_EQ(tree->nodes[0].plane, (Plane{{0, 0, 1}, -2}));
  EXPECT_EQ(tree->nodes[0].sphere, (Sphere{{0, 0, 0}, 10}));
  EXPECT_EQ(tree->nodes[0].in_polys, std::vector<std::int16_t>{3});
  EXPECT_EQ(tree->nodes[1].leaf_index, 0U);
  EXPECT_EQ(tree->nodes[2].leaf_index, 1U);
  EXPECT_FALSE(tree->nodes[1].plane.has_value());
  EXPECT_EQ(cursor.pos, p.size());
}

TEST(BspTree, NodeKindsReadWhatTheirTreeStores) {
  {
    // A cell node 'BpnN' has only a negative subtree.
    Payload p;
    p.u32(bsp_tag::kBpnN).f32s({1, 0, 0, 0}).u32(bsp_tag::kLeaf).u32(9);
    dat::Cursor cursor(p.bytes);
    auto tree = BspTree::decode_in(cursor, BspTreeKind::Cell, true);
    ASSERT_TRUE(tree.has_value());
    ASSERT_EQ(tree->nodes.size(), 2U);
    EXPECT_FALSE(tree->nodes[0].pos_child.has_value());
    EXPECT_EQ(tree->nodes[0].neg_child, 1U);
    EXPECT_EQ(cursor.pos, p.size());
  }
  {
    // An unknown tag has a plane, no children and its kind's tail (a physics sphere).
    Payload p;
    p.u32(0x41424344).f32s({1, 0, 0, 0}).f32s({1, 2, 3, 4});
    dat::Cursor cursor(p.bytes);
    auto tree = BspTree::decode_in(cursor, BspTreeKind::Physics, true);
    ASSERT_TRUE(tree.has_value());
    ASSERT_EQ(tree->nodes.size(), 1U);
    EXPECT_EQ(tree->nodes[0].sphere, (Sphere{{1, 2, 3}, 4}));
    EXPECT_EQ(cursor.pos, p.size());
  }
  {
    // A drawing 'PORT' node reads polygons and portal pairs after both children.
    Payload p;
    p.u32(bsp_tag::kPort).f32s({0, 1, 0, 0});
    p.u32(bsp_tag::kLeaf).u32(0).u32(bsp_tag::kLeaf).u32(1);
    p.f32s({0, 0, 0, 1}).u32(1).u32(2).i16(7).i16(1).i16(2).i16(3).i16(4);
    p.zeros(2);
    dat::Cursor cursor(p.bytes);
    auto tree = BspTree::decode_in(cursor, BspTreeKind::Drawing, false);
    ASSERT_TRUE(tree.has_value()) << tree.error().message();
    EXPECT_EQ(tree->nodes[0].in_polys, std::vector<std::int16_t>{7});
    EXPECT_EQ(tree->nodes[0].in_portals,
              (std::vector<std::pair<std::int16_t, std::int16_t>>{{1, 2}, {3, 4}}));
    EXPECT_EQ(cursor.pos, p.size());
  }
}

TEST(BspTree, DeepTreeReadsWithoutRecursion) {
  // 100000 nested positive-only nodes; a recursive reader would overflow the stack.
  Payload p;
  constexpr int kDepth = 100000;
  for (int i = 0; i < kDepth; ++i) {
    p.u32(bsp_tag::kBPIn).f32s({0, 0, 1, 0});
  }
  p.u32(bsp_tag::kLeaf).u32(0);
  dat::Cursor cursor(p.bytes);
  auto tree = BspTree::decode_in(cursor, BspTreeKind::Cell, true);
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(tree->nodes.size(), static_cast<std::size_t>(kDepth + 1));
  EXPECT_EQ(tree->nodes[kDepth - 1].pos_child, static_cast<std::uint32_t>(kDepth));
}

Payload environment_payload(bool modern, std::uint32_t drawing_word) {
  Payload p;
  p.u32(0x0D000005).u32(1);
  p.u32(3).u32(1).u32(0).u32(1);  // structure 3: one drawn polygon, no physics ones, a portal
  p.u32(1).u32(1);
  vertex(p, 0, 1);
  if (!modern) {
    p.align4();
  }
  triangle(p, 0, modern);
  p.u16(0x0102).align4();
  p.u32(bsp_tag::kLeaf).u32(0);                                   // cell tree
  p.u32(bsp_tag::kLeaf).u32(0).i32(0).f32s({0, 0, 0, 1}).u32(0);  // physics tree
  p.u32(drawing_word);
  if (drawing_word != 0) {
    p.u32(bsp_tag::kLeaf).u32(2);
  }
  return p.align4();
}

TEST(Environment, DrawingTreeFollowsAnyNonZeroWord) {
  for (std::uint32_t word : {0U, 1U, 7U}) {
    for (bool modern : {true, false}) {
      auto env = Environment::decode_payload_in(modern ? kModern : kClassic, id(0x0D000005),
                                                environment_payload(modern, word).bytes);
      ASSERT_TRUE(env.has_value()) << env.error().message();
      ASSERT_EQ(env->cells.size(), 1U);
      const CellStruct& cell = env->cells[0];
      EXPECT_EQ(cell.cellstruct_id, 3U);
      EXPECT_EQ(cell.portals, std::vector<std::uint16_t>{0x0102});
      EXPECT_EQ(cell.polygons.size(), 1U);
      EXPECT_EQ(cell.drawing_bsp.has_value(), word != 0);
    }
  }
  Payload empty;
  empty.u32(0x0D000001).u32(0);
  auto none = Environment::decode_payload(id(0x0D000001), empty.bytes);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->cells.empty());
  expect_overrun(Environment::decode_payload(id(0x0D000001), empty.cut(6)), 2);
}

// One part, empty tables, flags 0: 108 bytes.
Payload minimal_setup() {
  Payload p;
  p.u32(0x02000001).u32(0).u32(1).u32(0x01000001);
  p.u32(0).u32(0).u32(0).u32(0).u32(0);
  p.f32s({1.5F, 0.5F, 0.25F, 0.125F});
  p.f32s({0, 0, 0, 1}).f32s({0, 0, 1, 2});
  p.u32(0);
  p.u32(0x03000001).u32(0x33000001).u32(0x09000001).u32(0x20000001).u32(0x34000001);
  return p;
}

TEST(Setup, MinimalSetupIs108BytesAndRefusesTwoMore) {
  const Payload p = minimal_setup();
  ASSERT_EQ(p.size(), 108U);
  for (ContainerEra era : {kClassic, kModern}) {
    auto setup = assets::Setup::decode_payload_in(era, id(0x02000001), p.bytes);
    ASSERT_TRUE(setup.has_value()) << setup.error().message();
    EXPECT_EQ(setup->parts, std::vector<DataId>{id(0x01000001)});
    EXPECT_FALSE(setup->parent_index.has_value());
    EXPECT_EQ(setup->height, 1.5F);
    EXPECT_EQ(setup->selection_sphere, (Sphere{{0, 0, 1}, 2}));
    EXPECT_EQ(setup->default_phstable_id, id(0x34000001));
  }
  expect_trailing(assets::Setup::decode_payload(id(0x02000001), p.with_extra(2)), 2);
  test::expect_prefixes_overrun<assets::Setup>(kModern, id(0x02000001), p, p.size());
}

TEST(Setup, TablesKeepTheLastEntryAndTheWrittenOrder) {
  Payload p;
  p.u32(0x02000002).u32(kSetupHasParent | kSetupHasDefaultScale | 0x0C).u32(1).u32(0x01000005);
  p.u32(0xFFFFFFFF);                                  // parent
  p.f32s({1, 1, 2});                                  // scale
  p.u32(1).u32(7).u32(0).frame(1, 2, 3, 0, 0, 0, 0);  // holding location with a zero rotation
  p.u32(0);                                           // connection points
  p.u32(2);                                           // placements: key 5 twice
  p.u32(5).frame(0, 0, 0, 0, 0, 0, 0).u32(0);
  p.u32(5).frame(9, 0, 0, 0, 0, 0, 0).u32(1).u32(1).i32(0).u32(0x0A000001);
  p.u32(1).f32s({0, 0, 0, 0.5F, 2});  // one cylinder sphere
  p.u32(0);
  p.f32s({0, 0, 0, 0}).f32s({0, 0, 0, 0}).f32s({0, 0, 0, 0});
  p.u32(2);  // lights 3 then 1
  p.u32(3).frame(0, 0, 5, 0, 0, 0, 0).u32(0xFFFFFFFF).f32s({1, 2, 3});
  p.u32(1).identity_frame().u32(0xFF00FF00).f32s({4, 5, 6});
  p.zeros(20);
  auto setup = assets::Setup::decode_payload(id(0x02000002), p.bytes);
  ASSERT_TRUE(setup.has_value()) << setup.error().message();
  EXPECT_EQ(setup->parent_index, std::vector<std::uint32_t>{0xFFFFFFFF});
  EXPECT_EQ(setup->default_scale, std::vector<Vec3>{(Vec3{1, 1, 2})});
  EXPECT_TRUE(setup->allow_free_heading);
  EXPECT_TRUE(setup->has_physics_bsp);
  // Placed frames get the identity for an invalid rotation; raw frames keep it.
  EXPECT_EQ(setup->holding_locations.at(7).frame, (Frame{{1, 2, 3}, {1, 0, 0, 0}}));
  ASSERT_EQ(setup->placement_frames.size(), 1U);
  const Placement& placement = setup->placement_frames.at(5);
  EXPECT_EQ(placement.frames[0], (Frame{{9, 0, 0}, {0, 0, 0, 0}}));
  ASSERT_EQ(placement.hooks.size(), 1U);
  EXPECT_EQ(placement.hooks[0].data, HookData{hook_data::Sound{id(0x0A000001)}});
  EXPECT_EQ(setup->written_order.placement_frames, (std::vector<std::uint32_t>{5, 5}));
  EXPECT_EQ(setup->written_order.lights, (std::vector<std::uint32_t>{3, 1}));
  EXPECT_EQ(setup->lights.begin()->first, 1U);
  EXPECT_EQ(setup->lights.at(3).frame.rotation, (primitives::Quat{1, 0, 0, 0}));
  EXPECT_EQ(setup->cylspheres[0], (CylSphere{{0, 0, 0}, 0.5F, 2}));
}

TEST(Setup, UnalignedEndAcceptsPaddingUpToFour) {
  // Read from offset 1 the setup ends at 109: the final alignment stops at the payload's
  // end, and with three bytes more it takes them up to 112.
  Payload p;
  p.u8(0).append(minimal_setup());
  dat::Cursor cursor(p.bytes);
  cursor.pos = 1;
  ASSERT_TRUE(assets::Setup::decode(cursor).has_value());
  EXPECT_EQ(cursor.pos, p.size());  // 109: the end of the payload, not 112
  Payload padded = p;
  padded.zeros(3);
  dat::Cursor padded_cursor(padded.bytes);
  padded_cursor.pos = 1;
  ASSERT_TRUE(assets::Setup::decode(padded_cursor).has_value());
  EXPECT_EQ(padded_cursor.pos, 112U);
}

TEST(Animation, EveryFrameReadsAHookCount) {
  Payload p;
  p.u32(0x03000001).u32(0).u32(1).u32(2);
  p.frame(1, 0, 0, 0, 0, 0, 0).u32(0);
  p.frame(2, 0, 0, 1, 0, 0, 0).u32(1).u32(4).i32(-1);
  auto anim = Animation::decode_payload_in(kClassic, id(0x03000001), p.bytes);
  ASSERT_TRUE(anim.has_value()) << anim.error().message();
  EXPECT_FALSE(anim->has_hooks);
  EXPECT_FALSE(anim->pos_frames.has_value());
  ASSERT_EQ(anim->part_frames.size(), 2U);
  EXPECT_EQ(anim->part_frames[0].frames[0].rotation, (primitives::Quat{0, 0, 0, 0}));
  EXPECT_EQ(anim->part_frames[1].hooks[0].hook_type, 4U);
  EXPECT_EQ(anim->part_frames[1].hooks[0].direction, -1);
  test::expect_prefixes_overrun<Animation>(kModern, id(0x03000001), p, p.size());

  Payload none;
  none.u32(0x03000002).u32(kAnimHasPosFrames | kAnimHasHooks).u32(1).u32(0);
  auto empty = Animation::decode_payload(id(0x03000002), none.bytes);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->has_hooks);
  ASSERT_TRUE(empty->pos_frames.has_value());
  EXPECT_TRUE(empty->pos_frames->empty());
}

TEST(Animation, HookOfUnknownTypeFailsTheRecord) {
  Payload p;
  p.u32(0x03000001).u32(0).u32(0).u32(1).u32(1).u32(27).i32(0);
  auto anim = Animation::decode_payload(id(0x03000001), p.bytes);
  ASSERT_FALSE(anim.has_value());
  EXPECT_EQ(anim.error().kind, AssetError::Kind::UnknownTag);
  EXPECT_EQ(anim.error().message(), "animation hook: unknown tag 0x1B");
}

TEST(Animation, HugeFrameCountsFailAtTheEndOfAShortPayload) {
  Payload p;
  p.u32(0x03000001).u32(1).u32(0xFFFFFFFF).u32(0xFFFFFFFF).zeros(30);
  expect_overrun(Animation::decode_payload(id(0x03000001), p.bytes), 26);
}

TEST(GfxObjDegradeInfo, ReadsTwentyByteLevels) {
  Payload p;
  p.u32(0x11000001).u32(2);
  p.u32(0x01000001).i32(1).f32s({0, 10, 20});
  p.u32(0x01000002).i32(-1).f32s({20, 30, 40});
  auto info = GfxObjDegradeInfo::decode_payload(id(0x11000001), p.bytes);
  ASSERT_TRUE(info.has_value());
  ASSERT_EQ(info->degrades.size(), 2U);
  EXPECT_EQ(info->degrades[1], (records::GfxObjInfo{id(0x01000002), -1, 20, 30, 40}));
  test::expect_prefixes_overrun<GfxObjDegradeInfo>(kClassic, id(0x11000001), p, p.size());
}

}  // namespace
}  // namespace ostrel::assets

namespace ostrel::assets {
namespace {

TEST(BspTree, DiagnosticFormNamesTheTagInHexadecimal) {
  test::Payload p;
  p.u32(bsp_tag::kLeaf).u32(3);
  dat::Cursor cursor(p.bytes);
  auto tree = BspTree::decode_in(cursor, BspTreeKind::Cell, true);
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(primitives::to_form(*tree),
            "BspTree { nodes: [BspNode { tag: 0x4C454146, plane: None, pos_child: None, "
            "neg_child: None, sphere: None, leaf_index: Some(3), solid: None, in_polys: [], "
            "in_portals: [] }] }");
}

}  // namespace
}  // namespace ostrel::assets
