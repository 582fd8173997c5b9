// The frame block byte for byte: the writer's words sit at the offsets of a table written out
// here field by field, and a kernel reading every field by name from the uniform on the device
// finds the same words there, so the processor's layout is the shader's.

#include "engine_test.hpp"
#include "frame_kernels.hpp"

#include <ostrel/engine/render/frame_block.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

// How the shader declares a field: a float vector, a word vector, a matrix, or arrays of them.
enum class Kind : std::uint8_t { Floats, Words, Matrix, Matrices, FloatArray };

struct Row {
  const char* name;
  std::uint32_t offset;
  Kind kind;
  std::uint32_t count;  // elements of an array, 1 otherwise
  // Gives every word of the field a value of its own, counting up from `next`.
  std::function<void(Frame&, std::uint32_t&)> fill;
};

template <class T, std::size_t N>
void fill_words(std::array<T, N>& words, std::uint32_t& next) {
  for (T& word : words) {
    if constexpr (std::is_same_v<T, float>) {
      word = static_cast<float>(next++);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      word = next++;
    } else {
      fill_words(word, next);
    }
  }
}

#define ROW(field, offset, kind, count) \
  {#field, offset, Kind::kind, count, [](Frame& f, std::uint32_t& n) { fill_words(f.field, n); }}

std::vector<Row> table() {
  return {
      ROW(view_proj, 0, Matrix, 1),
      ROW(prev_view_proj, 64, Matrix, 1),
      ROW(inv_view_proj, 128, Matrix, 1),
      ROW(camera, 192, Floats, 1),
      ROW(sun_dir, 208, Floats, 1),
      ROW(sun, 224, Floats, 1),
      ROW(ambient, 240, Floats, 1),
      ROW(fog, 256, Floats, 1),
      ROW(params, 272, Floats, 1),
      ROW(indoor, 288, Floats, 1),
      ROW(switches, 304, Words, 1),
      ROW(sun_light, 320, Floats, 1),
      ROW(sky_light, 336, Floats, 1),
      ROW(indoor_light, 352, Floats, 1),
      ROW(view, 368, Matrix, 1),
      ROW(cascades, 432, Matrices, 4),
      ROW(cascade_far, 688, Floats, 1),
      ROW(shadow, 704, Floats, 1),
      ROW(cluster, 720, Words, 1),
      ROW(cluster_z, 736, Floats, 1),
      ROW(cascade_texel, 752, Floats, 1),
      ROW(cascade_depth, 768, Floats, 1),
      ROW(lists, 784, Words, 1),
      ROW(land, 800, Floats, 1),
      ROW(wind, 816, Floats, 1),
      ROW(ripples, 832, Floats, 1),
      ROW(surfaces, 848, Floats, 1),
      ROW(key_lamps, 864, FloatArray, 4),
      ROW(key_power, 928, Floats, 1),
      ROW(jitter, 944, Floats, 1),
      ROW(select, 960, Words, 1),
      ROW(ring, 976, Floats, 1),
      ROW(shore, 992, Floats, 1),
      ROW(shelter, 1008, Floats, 1),
      ROW(rain, 1024, Floats, 1),
      ROW(relief, 1040, Floats, 1),
      ROW(snow, 1056, Floats, 1),
      ROW(trail, 1072, Floats, 1),
      ROW(umbrae, 1088, FloatArray, 8),
      ROW(waypoint, 1216, Floats, 1),
      ROW(waypoint_way, 1232, Floats, 1),
      ROW(bed, 1248, Floats, 1),
      ROW(gale, 1264, Floats, 1),
      ROW(tele, 1280, Floats, 1),
      ROW(tele_beam, 1296, Floats, 1),
      ROW(ambience_zenith, 1312, Floats, 1),
      ROW(ambience_horizon, 1328, Floats, 1),
      ROW(ambience_grade, 1344, Floats, 1),
      ROW(ambience_clouds, 1360, Floats, 1),
      ROW(ambience_fog, 1376, Floats, 1),
      ROW(rain_ground, 1392, Floats, 1),
  };
}

#undef ROW

std::uint32_t words_of(const Row& row) {
  const bool matrix = row.kind == Kind::Matrix || row.kind == Kind::Matrices;
  return (matrix ? 16u : 4u) * row.count;
}

// The frame with every word numbered in field order, and what each word of the buffer must
// then hold: the field's own numbers at the field's offset in the table.
struct Numbered {
  Frame frame;
  std::vector<std::uint32_t> words = std::vector<std::uint32_t>(kFrameBytes / 4, 0xDEADBEEFu);
};

Numbered numbered() {
  Numbered out;
  std::uint32_t next = 1;
  for (const Row& row : table()) {
    const std::uint32_t first = next;
    row.fill(out.frame, next);
    EXPECT_EQ(next - first, words_of(row)) << row.name;
    for (std::uint32_t k = 0; k < words_of(row); ++k) {
      const std::uint32_t value = first + k;
      out.words[row.offset / 4 + k] =
          row.kind == Kind::Words ? value : std::bit_cast<std::uint32_t>(static_cast<float>(value));
    }
  }
  return out;
}

// A kernel body that writes every word of every field to the output at the table's offset,
// reading the field by its name in the shader.
std::string read_back_body() {
  std::string body;
  for (const Row& row : table()) {
    const std::uint32_t at = row.offset / 4;
    switch (row.kind) {
      case Kind::Floats:
        body += fmt::format("  put_floats({}u, frame.{});\n", at, row.name);
        break;
      case Kind::Words:
        body += fmt::format("  put_words({}u, frame.{});\n", at, row.name);
        break;
      case Kind::Matrix:
        body += fmt::format("  put_matrix({}u, frame.{});\n", at, row.name);
        break;
      case Kind::Matrices:
        for (std::uint32_t j = 0; j < row.count; ++j) {
          body += fmt::format("  put_matrix({}u, frame.{}[{}]);\n", at + 16 * j, row.name, j);
        }
        break;
      case Kind::FloatArray:
        for (std::uint32_t j = 0; j < row.count; ++j) {
          body += fmt::format("  put_floats({}u, frame.{}[{}]);\n", at + 4 * j, row.name, j);
        }
        break;
    }
  }
  return body;
}

constexpr std::string_view kPutters = R"(
fn put_floats(at: u32, v: vec4<f32>) {
  output[at] = bitcast<u32>(v.x);
  output[at + 1u] = bitcast<u32>(v.y);
  output[at + 2u] = bitcast<u32>(v.z);
  output[at + 3u] = bitcast<u32>(v.w);
}

fn put_words(at: u32, v: vec4<u32>) {
  output[at] = v.x;
  output[at + 1u] = v.y;
  output[at + 2u] = v.z;
  output[at + 3u] = v.w;
}

fn put_matrix(at: u32, m: mat4x4<f32>) {
  put_floats(at, m[0]);
  put_floats(at + 4u, m[1]);
  put_floats(at + 8u, m[2]);
  put_floats(at + 12u, m[3]);
}
)";

TEST(FrameLayout, TheFieldTableIsTheBlocksOwn) {
  const auto rows = table();
  ASSERT_EQ(rows.size(), kFrameFields.size());
  std::uint32_t end = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(kFrameFields[i].name, rows[i].name);
    EXPECT_EQ(kFrameFields[i].offset, rows[i].offset);
    EXPECT_EQ(kFrameFields[i].size, 4 * words_of(rows[i]));
    EXPECT_EQ(rows[i].offset, end) << "a gap or an overlap before the field";
    end = rows[i].offset + 4 * words_of(rows[i]);
  }
  EXPECT_EQ(end, kFrameBytes);
  EXPECT_EQ(kSwitchWord * 4, 316u);
}

TEST(FrameLayout, TheWriterPutsEveryWordAtItsFieldsOffset) {
  const Numbered expected = numbered();
  const auto bytes = frame_bytes(expected.frame);
  ASSERT_EQ(bytes.size(), kFrameBytes);
  for (std::size_t i = 0; i < expected.words.size(); ++i) {
    // Little-endian words, whatever the machine.
    const auto byte = [&](std::size_t k) {
      return static_cast<std::uint32_t>(std::to_integer<std::uint8_t>(bytes[4 * i + k]));
    };
    const std::uint32_t word = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    EXPECT_EQ(word, expected.words[i]) << "word " << i;
  }
}

class FrameOnTheDevice : public testing::EngineTest {};

TEST_F(FrameOnTheDevice, AKernelReadsEveryFieldBackAtItsOffset) {
  const testing::FrameBench bench = testing::frame_bench(gpu());
  ASSERT_FALSE(HasFailure());
  const Numbered expected = numbered();
  testing::write_frame(gpu(), bench, expected.frame);
  const auto words =
      testing::run_frame_kernel(gpu(), bench, kPutters, read_back_body(), {}, 1, kFrameBytes / 4);
  ASSERT_EQ(words.size(), expected.words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i], expected.words[i]) << "word " << i;
  }
}

}  // namespace
}  // namespace ostrel::engine
