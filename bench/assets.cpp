// Decoding speed of the two record kinds the world streams most: a land block with its
// interior cells, and a 2,000-polygon mesh with its drawing BSP tree. Each is measured
// against a plain copy of the same bytes, so the ratio holds on a noisy machine.

#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/world.hpp>

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using ostrel::assets::CellLandblock;
using ostrel::assets::ContainerEra;
using ostrel::assets::DataId;
using ostrel::assets::EnvCell;
using ostrel::assets::GfxObj;

struct Bytes {
  std::vector<std::uint8_t> out;
  void u8(std::uint8_t v) { out.push_back(v); }
  void u16(std::uint16_t v) {
    u8(v & 0xFF);
    u8(v >> 8);
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void compressed(std::uint32_t v) {
    if (v < 0x80) {
      u8(static_cast<std::uint8_t>(v));
    } else {
      u8(static_cast<std::uint8_t>(0x80 | (v >> 8)));
      u8(v & 0xFF);
    }
  }
};

std::vector<std::uint8_t> landblock() {
  Bytes b;
  b.u32(0xA9B4FFFF);
  b.u32(1);
  for (int i = 0; i < 81; ++i) {
    b.u16(static_cast<std::uint16_t>(i));
  }
  for (int i = 0; i < 81; ++i) {
    b.u8(static_cast<std::uint8_t>(i));
  }
  b.u8(0);
  return b.out;
}

std::vector<std::uint8_t> env_cell(std::uint32_t cell) {
  Bytes b;
  b.u32(cell);
  b.u32(0x02);
  b.u32(cell);
  b.u8(4);
  b.u8(2);
  b.u16(6);
  for (int i = 0; i < 4; ++i) {
    b.u16(static_cast<std::uint16_t>(0x100 + i));
  }
  b.u16(0x0271);
  b.u16(1);
  for (float v : {10.0F, 20.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F}) {
    b.f32(v);
  }
  for (int i = 0; i < 2; ++i) {
    b.u16(0);
    b.u16(static_cast<std::uint16_t>(i));
    b.u16(static_cast<std::uint16_t>(cell + 1));
    b.u16(0);
  }
  for (int i = 0; i < 6; ++i) {
    b.u16(static_cast<std::uint16_t>(0x100 + i));
  }
  b.u32(3);
  for (int i = 0; i < 3; ++i) {
    b.u32(0x01000000 + i);
    for (float v : {1.0F, 2.0F, 3.0F, 1.0F, 0.0F, 0.0F, 0.0F}) {
      b.f32(v);
    }
  }
  return b.out;
}

// 2,000 triangles over 1,000 vertices, drawn through a balanced BSP tree with one leaf per
// 8 polygons.
std::vector<std::uint8_t> mesh() {
  constexpr std::uint32_t kPolygons = 2000;
  constexpr std::uint32_t kVertices = 1000;
  Bytes b;
  b.u32(0x01000001);
  b.u32(0x02);
  b.compressed(1);
  b.u32(0x08000001);
  b.u32(1);
  b.u32(kVertices);
  for (std::uint32_t i = 0; i < kVertices; ++i) {
    b.u16(static_cast<std::uint16_t>(i));
    b.u16(1);
    for (int k = 0; k < 8; ++k) {
      b.f32(static_cast<float>(i + k));
    }
  }
  for (float v : {0.0F, 0.0F, 0.0F}) {
    b.f32(v);
  }
  b.compressed(kPolygons);
  for (std::uint32_t i = 0; i < kPolygons; ++i) {
    b.u16(static_cast<std::uint16_t>(i));
    b.u8(3);
    b.u8(0);
    b.u32(0);
    b.u16(0);
    b.u16(0);
    for (int k = 0; k < 3; ++k) {
      b.u16(static_cast<std::uint16_t>((i + k) % kVertices));
    }
    for (int k = 0; k < 3; ++k) {
      b.u8(0);
    }
  }
  // A complete tree of depth 8: 255 inner nodes, 256 leaves.
  auto node = [&](auto&& self, int depth, std::uint32_t& leaf) -> void {
    if (depth == 8) {
      b.u32(0x4C454146);
      b.u32(leaf++);
      return;
    }
    b.u32(0x4250494E);
    for (float v : {0.0F, 0.0F, 1.0F, 0.0F}) {
      b.f32(v);
    }
    self(self, depth + 1, leaf);
    self(self, depth + 1, leaf);
    for (float v : {0.0F, 0.0F, 0.0F, 1.0F}) {
      b.f32(v);
    }
    b.u32(8);
    for (int k = 0; k < 8; ++k) {
      b.u16(static_cast<std::uint16_t>(k));
    }
  };
  std::uint32_t leaf = 0;
  node(node, 0, leaf);
  return b.out;
}

void BM_LandblockWithCells(benchmark::State& state) {
  const auto block = landblock();
  std::vector<std::vector<std::uint8_t>> cells;
  for (std::uint32_t i = 0; i < 64; ++i) {
    cells.push_back(env_cell(0xA9B40100 + i));
  }
  if (!CellLandblock::decode_payload_in(ContainerEra::Modern, DataId{0xA9B4FFFF}, block) ||
      !EnvCell::decode_payload_in(ContainerEra::Modern, DataId{0xA9B40100}, cells[0])) {
    state.SkipWithError("the synthetic land block does not decode");
    return;
  }
  for (auto _ : state) {
    auto decoded =
        CellLandblock::decode_payload_in(ContainerEra::Modern, DataId{0xA9B4FFFF}, block);
    benchmark::DoNotOptimize(decoded);
    for (std::uint32_t i = 0; i < cells.size(); ++i) {
      auto cell =
          EnvCell::decode_payload_in(ContainerEra::Modern, DataId{0xA9B40100 + i}, cells[i]);
      benchmark::DoNotOptimize(cell);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(1 + cells.size()));
}
BENCHMARK(BM_LandblockWithCells);

void BM_MeshWithBspTree(benchmark::State& state) {
  const auto payload = mesh();
  if (!GfxObj::decode_payload_in(ContainerEra::Modern, DataId{0x01000001}, payload)) {
    state.SkipWithError("the synthetic mesh does not decode");
    return;
  }
  for (auto _ : state) {
    auto decoded = GfxObj::decode_payload_in(ContainerEra::Modern, DataId{0x01000001}, payload);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(payload.size()));
}
BENCHMARK(BM_MeshWithBspTree);

// The reference: copying the mesh's bytes.
void BM_MeshCopy(benchmark::State& state) {
  const auto payload = mesh();
  std::vector<std::uint8_t> copy(payload.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), payload.data(), payload.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(payload.size()));
}
BENCHMARK(BM_MeshCopy);

}  // namespace

BENCHMARK_MAIN();
