// The 32-byte GPU vertex with its octahedral normal, and the mesh builder over the game's
// polygons, as one table of hand-worked cases each giving the whole mesh it must make.

#include <ostrel/engine/store/asset/mesh.hpp>
#include <ostrel/engine/store/vertex_words.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using primitives::DataId;
using Uvs = std::optional<std::vector<std::uint8_t>>;

TEST(OctEncoding, FoldsTheNormalAndRoundsHalvesAwayFromZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0x1.0004p-1 (0.5 + 2^-15) and 0x1.fff8p-2 sum to exactly 1, so the folded x is the first;
  // times 32767 it is 16384.49997, which single precision holds as 16384.5: away from zero
  // that is 16385 (0x4001), where rounding to even would give 16384.
  const float half_up = 0x1.0004p-1f;
  const float rest = 0x1.fff8p-2f;
  struct Case {
    const char* what;
    glm::vec3 normal;
    std::uint32_t word;
  };
  const std::vector<Case> cases = {
      {"up", {0, 0, 1}, 0x00000000},
      {"down", {0, 0, -1}, 0x7FFF7FFF},
      {"east", {1, 0, 0}, 0x00007FFF},
      {"west", {-1, 0, 0}, 0x00008001},
      {"north", {0, 1, 0}, 0x7FFF0000},
      {"zero", {0, 0, 0}, 0x00000000},
      {"a lower normal folded", {0.5f, 0.25f, -0.25f}, 0x40005FFF},
      {"a lower normal folded, negative", {-0.5f, -0.25f, -0.25f}, 0xC000A001},
      {"a half up", {half_up, 0, rest}, 0x00004001},
      {"a half down", {-half_up, 0, rest}, 0x0000BFFF},
      {"not a number in x", {nan, 0, 0}, 0x00000000},
      {"not a number in z", {0, 0, nan}, 0x00000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oct_encode_snorm16(c.normal), c.word) << c.what;
  }
}

template <class T>
T at(const std::vector<std::byte>& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

TEST(Vertex, WritesItsThirtyTwoByteRecordAfterWhatIsThere) {
  std::vector<std::byte> bytes(4, std::byte{0xAA});
  const Vertex vertex{{1.5f, -2.0f, 3.25f}, {-1, 0, 0}, {0.125f, 7.0f}, HOLD_U | HOLD_V, 0x1234};
  vertex.write(bytes);
  ASSERT_EQ(bytes.size(), 4 + kVertexStride);
  EXPECT_EQ(bytes[0], std::byte{0xAA});
  EXPECT_EQ(at<float>(bytes, 4), 1.5f);
  EXPECT_EQ(at<float>(bytes, 8), -2.0f);
  EXPECT_EQ(at<float>(bytes, 12), 3.25f);
  EXPECT_EQ(at<std::uint16_t>(bytes, 16), 0x8001);  // -32767, the first component
  EXPECT_EQ(at<std::uint16_t>(bytes, 18), 0x0000);
  EXPECT_EQ(at<float>(bytes, 20), 0.125f);
  EXPECT_EQ(at<float>(bytes, 24), 7.0f);
  EXPECT_EQ(at<std::uint32_t>(bytes, 28), 3u);
  EXPECT_EQ(at<std::uint32_t>(bytes, 32), 0x1234u);
}

TEST(MeshData, FitBoundsTakesTheCentreOfTheBoundsAndTheFarthestVertex) {
  MeshData empty;
  empty.sphere = {{1, 2, 3}, 4};
  empty.fit_bounds();
  EXPECT_EQ(empty.sphere, (Sphere{{1, 2, 3}, 4}));

  MeshData one;
  one.vertices.push_back({{-3, -4, -5}, {0, 0, 1}, {0, 0}, 0, 0});
  one.fit_bounds();
  EXPECT_EQ(one.sphere, (Sphere{{-3, -4, -5}, 0}));

  MeshData two;
  two.vertices.push_back({{-1, -1, -1}, {0, 0, 1}, {0, 0}, 0, 0});
  two.vertices.push_back({{3, 1, 1}, {0, 0, 1}, {0, 0}, 0, 0});
  two.vertices.push_back({{1, 0.5f, 0}, {0, 0, 1}, {0, 0}, 0, 0});
  two.fit_bounds();
  EXPECT_EQ(two.sphere, (Sphere{{1, 0, 0}, std::sqrt(6.0f)}));
}

assets::SwVertex source(float x, float y, float z, glm::vec3 n,
                        std::vector<std::pair<float, float>> uvs = {{0.0f, 0.0f}}) {
  return {0, {x, y, z}, {n.x, n.y, n.z}, std::move(uvs)};
}

assets::Polygon polygon(std::vector<std::uint16_t> ids, std::int32_t sides_type = 0) {
  assets::Polygon p;
  p.num_pts = static_cast<std::uint8_t>(ids.size());
  p.sides_type = sides_type;
  p.vertex_ids = std::move(ids);
  return p;
}

struct Side {
  assets::Polygon polygon;
  std::uint16_t surface = 0;
  Uvs uvs;
  Face face = Face::Front;
};

struct Expected {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<SubMesh> submeshes;
  Sphere sphere;
};

Vertex vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv, std::uint32_t extra) {
  return {p, n, uv, extra, 0};
}

constexpr glm::vec3 kUp{0, 0, 1};
constexpr glm::vec3 kDown{0, 0, -1};
constexpr std::uint32_t kHeld = HOLD_U | HOLD_V;

TEST(Builder, BuildsTheMeshOfEachCase) {
  const std::vector<DataId> surfaces = {{0x08000001}, {0x08000002}, {0x08000003}};
  // A small triangle, too small to crease whatever its normals.
  const std::vector<assets::SwVertex> small = {source(0, 0, 0, kUp), source(0.5f, 0, 0, kUp),
                                               source(0, 0.5f, 0, kUp)};
  const Sphere small_sphere{{0.25f, 0.25f, 0}, std::sqrt(0.125f)};
  // A 2 × 2 flat quad facing up whose vertex normals all lean down and away from it.
  const std::vector<assets::SwVertex> leaning = {
      source(0, 0, 0, {0.8f, 0, -0.6f}), source(2, 0, 0, {0, 0.8f, -0.6f}),
      source(2, 2, 0, {-0.8f, 0, -0.6f}), source(0, 2, 0, {0, -0.8f, -0.6f})};
  const auto spans = [](std::vector<std::pair<float, float>> uvs) {
    return std::vector<assets::SwVertex>{source(0, 0, 0, kUp, {uvs[0]}),
                                         source(0.5f, 0, 0, kUp, {uvs[1]}),
                                         source(0, 0.5f, 0, kUp, {uvs[2]})};
  };
  const std::vector<assets::SwVertex> two_pairs = {
      source(0, 0, 0, kUp, {{0.25f, 0.5f}, {0.75f, 0.5f}}),
      source(0.5f, 0, 0, kUp, {{0.25f, 0.5f}, {0.75f, 0.5f}}),
      source(0, 0.5f, 0, kUp, {{0.25f, 0.5f}, {0.75f, 0.5f}})};
  const std::vector<assets::SwVertex> square = {
      source(0, 0, 0, kUp, {{0.5f, 0.5f}}), source(0.5f, 0, 0, kUp, {{0.5f, 0.5f}}),
      source(0.5f, 0.5f, 0, kUp, {{0.5f, 0.5f}}), source(0, 0.5f, 0, kUp, {{0.5f, 0.5f}})};
  assets::Polygon short_list = polygon({0, 1, 2});
  short_list.num_pts = 4;

  struct Case {
    const char* what;
    std::vector<assets::SwVertex> vertices;
    std::vector<Side> sides;
    Expected mesh;
  };
  const std::vector<Case> cases = {
      {"no split under 1.0 across, whatever the normals",
       {source(0, 0, 0, {1, 0, 0}), source(0.5f, 0, 0, {0, 1, 0}), source(0, 0.5f, 0, {-1, 0, 0})},
       {{polygon({0, 1, 2}), 0, std::nullopt, Face::Front}},
       {{vertex({0, 0, 0}, {1, 0, 0}, {0, 0}, kHeld),
         vertex({0.5f, 0, 0}, {0, 1, 0}, {0, 0}, kHeld),
         vertex({0, 0.5f, 0}, {-1, 0, 0}, {0, 0}, kHeld)},
        {0, 1, 2},
        {{0x08000001, 0, 3, 0, Sides::One}},
        small_sphere}},
      {"a flat quad whose normals lean away takes its own vertices with the face normal, turned "
       "their way; its neighbour takes others",
       leaning,
       {{polygon({0, 1, 2, 3}), 0, std::nullopt, Face::Front},
        {polygon({0, 2, 3}), 0, std::nullopt, Face::Front}},
       {{vertex({0, 0, 0}, kDown, {0, 0}, kHeld), vertex({2, 0, 0}, kDown, {0, 0}, kHeld),
         vertex({2, 2, 0}, kDown, {0, 0}, kHeld), vertex({0, 2, 0}, kDown, {0, 0}, kHeld),
         vertex({0, 0, 0}, kDown, {0, 0}, kHeld), vertex({2, 2, 0}, kDown, {0, 0}, kHeld),
         vertex({0, 2, 0}, kDown, {0, 0}, kHeld)},
        {0, 1, 2, 0, 2, 3, 4, 5, 6},
        {{0x08000001, 0, 9, 0, Sides::One}},
        {{1, 1, 0}, std::sqrt(2.0f)}}},
      {"both faces with a surface each: the back fan reversed, its normals negated, its own "
       "surface and coordinates",
       two_pairs,
       {{polygon({0, 1, 2}, 2), 0, std::vector<std::uint8_t>{0, 0, 0}, Face::Front},
        {polygon({0, 1, 2}, 2), 1, std::vector<std::uint8_t>{1, 1, 1}, Face::Back}},
       {{vertex({0, 0, 0}, kUp, {0.25f, 0.5f}, kHeld),
         vertex({0.5f, 0, 0}, kUp, {0.25f, 0.5f}, kHeld),
         vertex({0, 0.5f, 0}, kUp, {0.25f, 0.5f}, kHeld),
         vertex({0, 0, 0}, kDown, {0.75f, 0.5f}, kHeld),
         vertex({0.5f, 0, 0}, kDown, {0.75f, 0.5f}, kHeld),
         vertex({0, 0.5f, 0}, kDown, {0.75f, 0.5f}, kHeld)},
        {0, 1, 2, 3, 5, 4},
        {{0x08000001, 0, 3, 0, Sides::One}, {0x08000002, 3, 3, 1, Sides::One}},
        small_sphere}},
      {"u within one picture, v over two: u held, nothing shifted",
       spans({{0.2f, 3.0f}, {0.9f, 5.5f}, {0.5f, 4.0f}}),
       {{polygon({0, 1, 2}), 0, std::nullopt, Face::Front}},
       {{vertex({0, 0, 0}, kUp, {0.2f, 3.0f}, HOLD_U),
         vertex({0.5f, 0, 0}, kUp, {0.9f, 5.5f}, HOLD_U),
         vertex({0, 0.5f, 0}, kUp, {0.5f, 4.0f}, HOLD_U)},
        {0, 1, 2},
        {{0x08000001, 0, 3, 0, Sides::One}},
        small_sphere}},
      {"u from 2.3 to 3.0: held and shifted back by 2",
       spans({{2.3f, 0}, {3.0f, 0}, {2.5f, 0}}),
       {{polygon({0, 1, 2}), 0, std::nullopt, Face::Front}},
       {{vertex({0, 0, 0}, kUp, {2.3f - 2.0f, 0}, kHeld),
         vertex({0.5f, 0, 0}, kUp, {1.0f, 0}, kHeld), vertex({0, 0.5f, 0}, kUp, {0.5f, 0}, kHeld)},
        {0, 1, 2},
        {{0x08000001, 0, 3, 0, Sides::One}},
        small_sphere}},
      {"u from 2.3 to 3.2: not held",
       spans({{2.3f, 0}, {3.2f, 0}, {2.5f, 0}}),
       {{polygon({0, 1, 2}), 0, std::nullopt, Face::Front}},
       {{vertex({0, 0, 0}, kUp, {2.3f, 0}, HOLD_V), vertex({0.5f, 0, 0}, kUp, {3.2f, 0}, HOLD_V),
         vertex({0, 0.5f, 0}, kUp, {2.5f, 0}, HOLD_V)},
        {0, 1, 2},
        {{0x08000001, 0, 3, 0, Sides::One}},
        small_sphere}},
      {"a uv byte of 200 gives (0, 0) and a vertex of its own; equal corners share one",
       square,
       {{polygon({0, 1, 2}), 0, std::vector<std::uint8_t>{200, 0, 0}, Face::Front},
        {polygon({0, 2, 3}), 0, std::vector<std::uint8_t>{0, 0, 0}, Face::Front}},
       {{vertex({0, 0, 0}, kUp, {0, 0}, kHeld), vertex({0.5f, 0, 0}, kUp, {0.5f, 0.5f}, kHeld),
         vertex({0.5f, 0.5f, 0}, kUp, {0.5f, 0.5f}, kHeld),
         vertex({0, 0, 0}, kUp, {0.5f, 0.5f}, kHeld),
         vertex({0, 0.5f, 0}, kUp, {0.5f, 0.5f}, kHeld)},
        {0, 1, 2, 3, 2, 4},
        {{0x08000001, 0, 6, 0, Sides::One}},
        {{0.25f, 0.25f, 0}, std::sqrt(0.125f)}}},
      {"a vertex id past the list, or fewer ids than corners, contributes nothing",
       small,
       {{polygon({0, 1, 7}), 1, std::nullopt, Face::Front},
        {short_list, 2, std::nullopt, Face::Front},
        {polygon({0, 1, 2}), 0, std::nullopt, Face::Front}},
       {{vertex({0, 0, 0}, kUp, {0, 0}, kHeld), vertex({0.5f, 0, 0}, kUp, {0, 0}, kHeld),
         vertex({0, 0.5f, 0}, kUp, {0, 0}, kHeld)},
        {0, 1, 2},
        {{0x08000001, 0, 3, 0, Sides::One}},
        small_sphere}},
      {"surfaces 3, 1, 3 one-sided and 2 two-sided give submeshes 3, 1, 2; 3 is past the list",
       small,
       {{polygon({0, 1, 2}), 3, std::nullopt, Face::Front},
        {polygon({0, 1, 2}), 1, std::nullopt, Face::Front},
        {polygon({0, 1, 2}), 3, std::nullopt, Face::Front},
        {polygon({0, 1, 2}, 1), 2, std::nullopt, Face::Front}},
       {{vertex({0, 0, 0}, kUp, {0, 0}, kHeld), vertex({0.5f, 0, 0}, kUp, {0, 0}, kHeld),
         vertex({0, 0.5f, 0}, kUp, {0, 0}, kHeld)},
        {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2},
        {{std::nullopt, 0, 6, 3, Sides::One},
         {0x08000002, 6, 3, 1, Sides::One},
         {0x08000003, 9, 3, 2, Sides::Two}},
        small_sphere}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builder builder(c.vertices, surfaces);
    for (const Side& side : c.sides) {
      builder.side(side.polygon, side.surface, side.uvs, side.face);
    }
    const MeshData mesh = std::move(builder).finish();
    ASSERT_EQ(mesh.vertices.size(), c.mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
      const Vertex& got = mesh.vertices[i];
      const Vertex& want = c.mesh.vertices[i];
      EXPECT_EQ(got.position, want.position) << "vertex " << i;
      EXPECT_EQ(got.normal, want.normal) << "vertex " << i;
      EXPECT_EQ(got.uv, want.uv) << "vertex " << i;
      EXPECT_EQ(got.extra, want.extra) << "vertex " << i;
      EXPECT_EQ(got.extra2, 0u) << "vertex " << i;
    }
    EXPECT_EQ(mesh.indices, c.mesh.indices);
    EXPECT_EQ(mesh.submeshes, c.mesh.submeshes);
    EXPECT_EQ(mesh.sphere, c.mesh.sphere);
  }
}

}  // namespace
}  // namespace ostrel::engine
