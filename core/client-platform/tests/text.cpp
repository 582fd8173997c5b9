#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-platform/text.hpp>
#include <ostrel/primitives/cp1252.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace ostrel::client_platform {
namespace {

TEST(HostAcp, NamesItsCodePage) {
  HostAcp host;
  EXPECT_EQ(host.acp(), 1252u);
  host.selector = 1251;
  EXPECT_EQ(host.acp(), 1251u);
  EXPECT_EQ(host.form(),
            "HostAcp { selector: 1251, conversion: ChatConversion { ansi_code_page: 0, table: "
            "false } }");
}

TEST(HostAcp, ConvertsThroughItsChatConversion) {
  const HostAcp host;
  const std::u16string units = u"Caf\u00e9 \u20ac5";
  const auto narrowed = host.narrow(units);
  ASSERT_TRUE(narrowed);
  EXPECT_EQ(*narrowed, primitives::cp1252::Bytes({'C', 'a', 'f', 0xE9, ' ', 0x80, '5'}));
  const auto widened = host.widen(*narrowed);
  ASSERT_TRUE(widened);
  EXPECT_EQ(*widened, units);

  // A conversion for a code page it has no table for converts nothing.
  HostAcp cyrillic;
  cyrillic.conversion.ansi_code_page = 1251;
  EXPECT_FALSE(cyrillic.narrow(units));
  EXPECT_FALSE(cyrillic.widen(*narrowed));
}

TEST(HostAcp, CutsAnEnglishFieldAtItsEnd) {
  const HostAcp host;
  const std::u16string field(u"Rusted Key\0junk", 15);
  EXPECT_EQ(host.english_ws_field(field), primitives::english_ws_field(field));
  EXPECT_EQ(host.english_ws_field(field).size(), 10u);
}

TEST(HostAcp, InstallSharesOneEncodingIntoBothSlotsOfTheModel) {
  client_model::World world;
  const std::weak_ptr<const primitives::HostEncoding> chat_before = world.chat.text_conversion;
  const std::weak_ptr<const primitives::HostEncoding> scroll_before =
      world.scroll.encoding.encoding;

  install(world);
  const auto& chat = world.chat.text_conversion;
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat, world.scroll.encoding.encoding);
  EXPECT_NE(dynamic_cast<const HostAcp*>(chat.get()), nullptr);
  EXPECT_EQ(chat->acp(), 1252u);
  // What was there before is released.
  EXPECT_TRUE(chat_before.expired());
  EXPECT_TRUE(scroll_before.expired());

  // A cleared session gets a fresh one.
  const std::weak_ptr<const primitives::HostEncoding> first = chat;
  install(world);
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(world.chat.text_conversion, world.scroll.encoding.encoding);
}

}  // namespace
}  // namespace ostrel::client_platform
