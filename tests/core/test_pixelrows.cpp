#include "core/PixelRows.h"

#include "core/OpaqueCopy.h"
#include "core/PagesAhead.h"
#include "core/PixelBlock.h"

#include "TargetSweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

using pixtarel::PixelRows;

TEST(PixelRows, RowsOfFourBytesPerPixelLieEndToEnd)
{
    PixelRows rows(3, 2);
    ASSERT_EQ(rows.width(), 3);
    ASSERT_EQ(rows.height(), 2);
    EXPECT_EQ(rows.rowBytes(), 12u);
    EXPECT_EQ(rows.bytes(), 24u);
    std::memset(rows[0], 0x11, rows.rowBytes());
    std::memset(rows[1], 0x22, rows.rowBytes());
    EXPECT_NE(rows[0], rows[1]);
    EXPECT_EQ(rows[1], rows[0] + rows.rowBytes());
    EXPECT_EQ(rows[0][11], 0x11);
    EXPECT_EQ(rows[1][0], 0x22);
}

// Shared tables read the same bytes; a write through one gives it a copy and
// leaves the others as they were, whichever of them writes.
TEST(PixelRows, SharedTablesCopyOnTheFirstWrite)
{
    for (const int writer : {0, 1}) {
        SCOPED_TRACE(writer == 0 ? "the original writes" : "the share writes");
        PixelRows original(2, 2);
        std::memset(original[0], 7, original.bytes());
        PixelRows share = std::as_const(original).share();
        ASSERT_TRUE(share.sharesWith(original));
        EXPECT_EQ(std::as_const(share)[1], std::as_const(original)[1]); // no copy for reading

        PixelRows &written = writer == 0 ? original : share;
        const PixelRows &kept = writer == 0 ? share : original;
        written[1][3] = 9;
        EXPECT_FALSE(share.sharesWith(original));
        EXPECT_EQ(written[1][3], 9);
        EXPECT_EQ(kept[1][3], 7);
        EXPECT_EQ(written[0][0], 7); // the copy holds every other byte
    }
}

TEST(PixelRows, AnOwnerKeepsTheBytesOfATableThatIsGone)
{
    std::shared_ptr<const void> owner;
    const std::uint8_t *bytes = nullptr;
    {
        PixelRows rows(2, 1);
        std::memset(rows[0], 5, rows.bytes());
        owner = rows.owner();
        bytes = std::as_const(rows)[0];
        rows[0][0] = 6; // still shared with the owner: written into a copy
        EXPECT_NE(std::as_const(rows)[0], bytes);
    }
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[7], 5);
}

// Large tables start on a 2 MiB boundary, where huge pages can back them;
// the blocks of the last two large tables gone serve the next two of their
// size, and never a table that is still alive.
TEST(PixelRows, LargeTablesAreAlignedAndTheirBlocksReused)
{
    const auto at = [](const PixelRows &rows) { return rows[0]; };
    std::set<const std::uint8_t *> blocks;
    {
        PixelRows first(1024, 1024);
        PixelRows second(1024, 1024);
        for (PixelRows *rows : {&first, &second}) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at(*rows)) % (std::uintptr_t{2} << 20), 0u);
            std::memset((*rows)[0], 1, rows->bytes());
            blocks.insert(at(*rows));
        }
        ASSERT_EQ(blocks.size(), 2u);
    }
    PixelRows again(1024, 1024);
    PixelRows andAgain(1024, 1024);
    EXPECT_EQ((std::set{at(again), at(andAgain)}), blocks);
    std::memset(again[0], 2, again.bytes()); // the whole block is there to write
    PixelRows another(1024, 1024);           // while both are in use: a block of its own
    EXPECT_FALSE(blocks.contains(at(another)));
    pixtarel::releaseKeptPixelBlocks();
}

// Faulting pages in beside a writer never changes what it wrote: rows
// written before the pages ahead were asked for, and while they are being
// faulted in, all read back as written.
TEST(PagesAhead, LeavesEveryRowAsItWasWritten)
{
    pixtarel::releaseKeptPixelBlocks(); // fresh pages, not a kept block's
    PixelRows rows(2048, 4096);         // 32 MiB: several steps of the faulting thread
    const auto byteAt = [](int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 13); };
    const auto write = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 4 * rows.width(); ++x)
                rows[y][x] = byteAt(x, y);
    };
    write(0, rows.height() / 2);
    {
        const pixtarel::PagesAhead pages(rows, 0);
        write(rows.height() / 2, rows.height());
    }
    for (int y = 0; y < rows.height(); ++y)
        for (int x = 0; x < 4 * rows.width(); ++x)
            ASSERT_EQ(std::as_const(rows)[y][x], byteAt(x, y)) << "at byte " << x << " of row " << y;
}

// The blocks kept never hold more than their limit: the oldest goes to make
// room, a block larger than the limit goes straight back, and lowering the
// limit gives back what lies beyond it. A kept block serves again whole,
// whatever the system took of its pages meanwhile.
TEST(PixelRows, KeptBlocksStayWithinTheirLimit)
{
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    pixtarel::releaseKeptPixelBlocks();
    pixtarel::setKeptPixelBlockLimit(10 * kMiB);
    const auto kept = [] { return pixtarel::keptPixelBlockBytes(); };
    {
        PixelRows first(1024, 1024); // 4 MiB
        PixelRows second(1024, 1024);
        PixelRows third(1024, 1024);
        for (PixelRows *rows : {&first, &second, &third})
            std::memset((*rows)[0], 1, rows->bytes());
    }
    EXPECT_EQ(kept(), 8 * kMiB); // two blocks, within the limit
    {
        PixelRows small(1024, 1024);
        PixelRows larger(1024, 2048); // 8 MiB: the other kept block is no fit, and given back
        std::memset(larger[0], 2, larger.bytes());
        std::memset(small[0], 2, small.bytes()); // served whole
        EXPECT_EQ(kept(), 0u);
    }
    EXPECT_EQ(kept(), 4 * kMiB); // the small one, given back last: the larger one made room for it
    { PixelRows beyond(2048, 2048); } // 16 MiB, more than the limit
    EXPECT_EQ(kept(), 0u);
    {
        PixelRows first(1024, 1024);
        PixelRows second(1024, 1024);
    }
    EXPECT_EQ(kept(), 8 * kMiB);
    pixtarel::setKeptPixelBlockLimit(5 * kMiB);
    EXPECT_EQ(kept(), 4 * kMiB);
    pixtarel::setKeptPixelBlockLimit(0);
    EXPECT_EQ(kept(), 0u);
    pixtarel::setKeptPixelBlockLimit(SIZE_MAX);
}

TEST(PixelRows, CloneCopiesEveryByteIncludingTheFourth)
{
    PixelRows rows(2, 2);
    for (int y = 0; y < 2; ++y)
        for (std::size_t i = 0; i < rows.rowBytes(); ++i)
            rows[y][i] = static_cast<std::uint8_t>(y * 16 + i);
    PixelRows copy = rows.clone();
    for (int y = 0; y < 2; ++y) {
        EXPECT_NE(copy[y], rows[y]);
        EXPECT_EQ(std::memcmp(copy[y], rows[y], rows.rowBytes()), 0);
    }
}

TEST(PixelRows, EmptyAndAbsentTables)
{
    PixelRows absent;
    EXPECT_FALSE(absent.present());
    EXPECT_TRUE(absent.empty());
    PixelRows none(0, 0);
    EXPECT_TRUE(none.present());
    EXPECT_TRUE(none.empty());
}

TEST(PixelRows, RefusesSizesBeyondTheLimit)
{
    EXPECT_THROW(PixelRows(-1, 1), std::length_error);
    EXPECT_THROW(PixelRows(1, -1), std::length_error);
    EXPECT_THROW(PixelRows(pixtarel::kMaxImageSide + 1, 1), std::length_error);
    EXPECT_THROW(PixelRows(1 << 15, 1 << 15), std::length_error);
}

TEST(CopyOpaque, MatchesThePlainDefinitionOnEveryTarget)
{
    std::mt19937 random(5);
    for (int pixels : {0, 1, 3, 7, 8, 9, 16, 17, 33, 100}) {
        SCOPED_TRACE(testing::Message() << pixels << " pixels");
        std::vector<std::uint8_t> from(4 * static_cast<std::size_t>(pixels));
        for (std::uint8_t &byte : from)
            byte = static_cast<std::uint8_t>(random());
        // One more pixel than copied: the copy must stop where it is told.
        std::vector<std::uint8_t> plain(from.size() + 4, 0x5A);
        pixtarel::copyOpaquePlain(from.data(), plain.data(), static_cast<std::size_t>(pixels));
        for (std::size_t i = 0; i < from.size(); ++i)
            ASSERT_EQ(plain[i], i % 4 == 3 ? 0xFF : from[i]) << i;
        forEachTarget([&] {
            std::vector<std::uint8_t> fast(plain.size(), 0x5A);
            pixtarel::copyOpaque(from.data(), fast.data(), static_cast<std::size_t>(pixels));
            ASSERT_EQ(fast, plain);
            std::vector<std::uint8_t> inPlace = from;
            inPlace.resize(plain.size(), 0x5A);
            pixtarel::copyOpaque(inPlace.data(), inPlace.data(), static_cast<std::size_t>(pixels));
            ASSERT_EQ(inPlace, plain);
        });
    }
}

// A single pixel that is not opaque, wherever it lies, keeps a table from
// being shown as it is.
TEST(AllOpaque, FindsAnyPixelWhoseFourthByteIsNotFull)
{
    for (int pixels : {0, 1, 7, 8, 9, 16, 17, 33, 100}) {
        SCOPED_TRACE(testing::Message() << pixels << " pixels");
        std::vector<std::uint8_t> opaque(4 * static_cast<std::size_t>(pixels) + 4, 0xFF);
        opaque.back() = 0; // one pixel past the end: never looked at
        forEachTarget([&] {
            ASSERT_TRUE(pixtarel::allOpaque(opaque.data(), static_cast<std::size_t>(pixels)));
            for (int at = 0; at < pixels; ++at)
                for (std::uint8_t fourth : {0x00, 0x7F, 0xFE}) {
                    std::vector<std::uint8_t> one = opaque;
                    one[4 * static_cast<std::size_t>(at) + 3] = fourth;
                    one[4 * static_cast<std::size_t>(at)] = 0; // colour bytes do not matter
                    ASSERT_FALSE(pixtarel::allOpaque(one.data(), static_cast<std::size_t>(pixels))) << at;
                }
        });
    }
}
