// Damaged payloads: every single-byte change and every cut of a set of well-formed records
// decodes to a record or an error value, never a crash or a read outside the payload (the
// sanitizer build checks the latter).

#include <ostrel/assets/dispatch.hpp>

#include "payload_builder.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using dat::DbType;
using test::Payload;

struct Sample {
  const char* name;
  DbType kind;
  std::uint32_t id;
  Payload payload;
};

std::vector<Sample> samples() {
  std::vector<Sample> out;
  {
    Payload p;
    p.u32(0x01000001).u32(0x0B).compressed(1).u32(0x08000001).u32(1).u32(1);
    p.i16(0).u16(1).f32s({1, 2, 3, 0, 0, 1, 0.5F, 0.5F});
    p.compressed(1).i16(0).u8(3).u8(0).i32(2).u16(1).u16(2).u16(0).u16(0).u16(0);
    p.raw({0, 0, 0, 0, 0, 0});
    p.u32(bsp_tag::kBpIN).f32s({0, 0, 1, 0}).u32(bsp_tag::kLeaf).u32(0).i32(1);
    p.f32s({0, 0, 0, 1}).u32(1).i16(0).f32s({0, 0, 0, 2});
    p.f32s({0, 0, 0});
    p.compressed(0).u32(bsp_tag::kPort).f32s({1, 0, 0, 0}).u32(bsp_tag::kLeaf).u32(0);
    p.u32(bsp_tag::kLeaf).u32(1).f32s({0, 0, 0, 1}).u32(0).u32(1).i16(1).i16(2);
    p.u32(0x11000001);
    out.push_back({"gfxobj", DbType::GfxObj, 0x01000001, p});
  }
  {
    Payload p;
    p.u32(0x02000001).u32(0x3).u32(1).u32(0x01000001).u32(0).f32s({1, 1, 1});
    p.u32(1).u32(1).u32(0).identity_frame();
    p.u32(0);
    p.u32(1).u32(0).identity_frame().u32(2).u32(5).i32(0).u8(1).u16(0x8001).u16(2).zeros(3);
    p.u32(13).i32(0).u32(0x32000001).u32(0).identity_frame().u32(1);
    p.u32(1).f32s({0, 0, 0, 1, 2}).u32(1).f32s({0, 0, 0, 1});
    p.f32s({1, 1, 0, 0}).f32s({0, 0, 0, 1}).f32s({0, 0, 0, 1});
    p.u32(1).u32(0).identity_frame().u32(0xFFFFFFFF).f32s({1, 2, 3});
    p.zeros(20);
    out.push_back({"setup", DbType::Setup, 0x02000001, p});
  }
  {
    Payload p;
    p.u32(0x03000001).u32(3).u32(1).u32(2).identity_frame().identity_frame();
    p.identity_frame().u32(1).u32(3).i32(0).u32(0).f32s({1, 2, 3, 4, 5, 6});
    p.identity_frame().u32(0);
    out.push_back({"animation", DbType::Anim, 0x03000001, p});
  }
  {
    Payload p;
    p.u32(0xA9B40100).u32(0x0A).u32(0xA9B40100).u8(1).u8(1).u16(1).u16(1).u16(1).u16(0);
    p.identity_frame().u16(0).u16(0).u16(0x0101).i16(0).u16(0x0101);
    p.u32(1).u32(0x01000001).identity_frame().u32(7);
    out.push_back({"env cell", DbType::Cell, 0xA9B40100, p});
  }
  {
    Payload p;
    p.u32(0xA9B4FFFE).u32(1).u32(1).u32(0x01000001).identity_frame().u16(1).u16(1);
    p.u32(0x01000002).identity_frame().u32(1).u32(1).u16(0).u16(0x100).i16(0).u16(1).u16(7);
    p.align4().u32(0x00010001).u32(1).u32(2);
    out.push_back({"landblock info", DbType::Lbi, 0xA9B4FFFE, p});
  }
  {
    Payload p;
    p.u32(0x20000001).u32(0).u32(1).u32(0x0A000001).f32s({1, 1, 1}).u32(2);
    p.u32(1).u32(0).u32(1).u32(2).u32(0).u32(0).u32(3).u32(0).u32(0);
    out.push_back({"sound table", DbType::STable, 0x20000001, p});
  }
  {
    Payload p;
    p.u32(0x09000001).u32(1).u32(1).u32(1).u32(2);
    p.u32(1).u32(5).u8(1).u8(0).u8(3).zeros(1).u32(0x03000001).i32(0).i32(1).f32(30);
    p.f32s({0, 1, 0, 0, 0, 1});
    p.u32(0).u32(1).u32(7).u32(1).u32(6).u8(0).u8(0).u8(0).zeros(1);
    out.push_back({"motion table", DbType::MTable, 0x09000001, p});
  }
  {
    Payload p;
    p.u32(0x10000001).u32(0x00010001).u32(0x02000001).u32(1).u32(1).u32(0x01000001).u32(1);
    p.u32(0x05000001).u32(0x05000002).u32(0x00010001).u32(3).u32(0x06000001).u32(1).u32(1);
    p.u32(1).u32(2).u32(0x0F000001);
    out.push_back({"clothing table", DbType::Clothing, 0x10000001, p});
  }
  {
    Payload p;
    p.u32(0x06000001).u32(0).u32(2).u32(2).u32(41).u32(4).zeros(4).u32(0x04000001);
    out.push_back({"render surface", DbType::RenderSurface, 0x06000001, p});
  }
  {
    Payload p;
    p.u32(0x13000000).u32(1).u32(1).packobj_string("R");
    p.u32(1).u32(1).f32(24).u32(8).u32(1).f32s({1, 2, 3}).zeros(1024);
    p.f64(0).u32(0).f32(1).u32(1).packobj_string("Y").u32(1).f32(0).u32(0).packobj_string("D");
    p.u32(1).packobj_string("W").u32(1).u32(0).packobj_string("S");
    p.u32(0x213).f64(1).f64(1).u32(1).f32(1).packobj_string("Rain");
    p.u32(1).f32s({0, 1, 0, 1, 0, 0}).u32(1).u32(2).u32(3).u32(1).f32s({0, 1, 1, 1}).u32(1);
    p.f32(1).u32(1).f32s({1, 1}).u32(1).u32(1).u32(1).u32(0).u32(1).f32s({1, 1, 1, 1});
    p.u32(1).u32(0x20000001).u32(1).u32(1).f32s({1, 1, 1, 1});
    p.u32(1).i32(0).u32(1).u32(0x12000001);
    p.u32(1).packobj_string("T").u32(1).u32(1).i32(0);
    p.u32(0).u32(1).u32(1).u32(1).u32(2).u32(0).u32(0).u32(1).u32(0).u32(2).zeros(36);
    p.zeros(24);
    out.push_back({"region", DbType::Region, 0x13000000, p});
  }
  return out;
}

TEST(DamagedPayloads, SamplesDecodeInTheModernReading) {
  for (const Sample& sample : samples()) {
    auto decoded =
        decode_any_in(ContainerEra::Modern, sample.kind, DataId{sample.id}, sample.payload.bytes);
    EXPECT_TRUE(decoded.has_value())
        << sample.name << ": " << (decoded ? "" : decoded.error().message());
  }
}

TEST(DamagedPayloads, EveryByteChangeAndCutGivesARecordOrAnError) {
  for (const Sample& sample : samples()) {
    for (ContainerEra era : {ContainerEra::Classic, ContainerEra::Modern}) {
      for (std::size_t length = 0; length < sample.payload.size(); ++length) {
        auto cut = sample.payload.cut(length);
        auto decoded = decode_any_in(era, sample.kind, DataId{sample.id}, cut);
        // The samples are modern records: a cut one may only decode when no more than its
        // final padding is gone. Their classic readings may read anything or fail.
        if (era == ContainerEra::Modern) {
          EXPECT_FALSE(decoded.has_value() && length + 3 < sample.payload.size())
              << sample.name << " decoded from " << length << " bytes";
        }
      }
      for (std::size_t at = 0; at < sample.payload.size(); ++at) {
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xC0, 0xFF}) {
          auto damaged = sample.payload.bytes;
          damaged[at] = value;
          auto decoded = decode_any_in(era, sample.kind, DataId{sample.id}, damaged);
          if (!decoded) {
            EXPECT_FALSE(decoded.error().message().empty());
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace ostrel::assets
