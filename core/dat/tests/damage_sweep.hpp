#pragma once

// Damages a sound container at random places, byte by byte and word by word, and checks that
// every opening and every read either succeeds within the file's bounds or fails with an
// error value. Run under the sanitizers, any read out of bounds stops the test.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/storage.hpp>

#include <gtest/gtest.h>

#include <random>

#include "dat_builder.hpp"

namespace dattest {

inline RawDat sweep_fixture(Era era, std::uint32_t block) {
  RawDat dat(era, block);
  for (std::uint32_t i = 0; i < 150; ++i) {
    dat.add(0x01000000 + i * 5, pattern(i * 13 % 700, i), /*scattered=*/i % 3 == 0);
  }
  dat.add(0xFFFF0001, iteration_record(3, {0xFFFFFFFD, 4}));
  dat.finish();
  return dat;
}

inline void damage_sweep(std::uint32_t rounds, std::uint32_t seed) {
  using namespace ostrel::dat;
  std::mt19937 random(seed);
  for (Era era : {Era::Modern, Era::Classic}) {
    for (std::uint32_t block : {64U, 256U}) {
      const RawDat sound = sweep_fixture(era, block);
      const std::uint32_t length = static_cast<std::uint32_t>(sound.bytes.size());
      const std::uint32_t interesting[] = {0,          1,          0x400,      0x400 + block,
                                           length,     length - 4, 0x80000000, 0xFFFFFFFF,
                                           0x7FFFFFFF, 61,         62,         block};
      for (std::uint32_t round = 0; round < rounds; ++round) {
        Bytes bytes = sound.bytes;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
          // Aim mostly at the header and the directory, where the numbers steer the reader.
          const std::uint32_t at = random() % 2 == 0 ? 0x12C + random() % 100 : random() % length;
          if (random() % 2 == 0) {
            bytes[at] = static_cast<std::uint8_t>(random());
          } else {
            const std::uint32_t word = (at & ~3U) < length - 4 ? (at & ~3U) : length - 4;
            const std::uint32_t value = interesting[random() % std::size(interesting)] +
                                        (random() % 3 == 0 ? random() % 8 : 0);
            for (int i = 0; i < 4; ++i) {
              bytes[word + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
          }
        }
        auto file = DatFile::from_storage("damaged.dat", std::make_shared<MemoryFile>(bytes));
        if (!file) {
          EXPECT_FALSE(file.error().message().empty());
          continue;
        }
        for (const auto& entry : file->dir().entries) {
          auto record = file->read(entry.id);
          if (record) {
            ASSERT_EQ(record->size(), entry.size);
            ASSERT_LE(record->size(), bytes.size());
          }
        }
        // The iteration readers answer a damaged file with a value or a reason.
        if (auto list = file->iteration_list(); !list) {
          EXPECT_FALSE(list.error().message().empty());
        }
        if (auto iterations = DatFile::iterations_of(*file); !iterations) {
          EXPECT_FALSE(iterations.error().message().empty());
        }
      }
    }
  }
}

}  // namespace dattest
