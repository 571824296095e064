#include "gfx/int_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gfx/geometry.h"

namespace qo {
namespace {

// Pixels are counted over this grid, which holds every rectangle of the tables below with room around them.
constexpr IntRect GRID{-12, -12, 44, 44};
constexpr IntRect WHOLE{0, 0, 32, 24};

int count_holding(std::span<const IntRect> rects, int64_t x, int64_t y) {
  int n = 0;
  for (const IntRect& r : rects) n += r.contains(x, y) ? 1 : 0;
  return n;
}

// The first grid pixel where `pieces` do not hold each pixel exactly as often as `expected` says, as text.
template <class Expected>
std::string first_miscount(std::span<const IntRect> pieces, Expected&& expected) {
  for (int32_t y = GRID.y0; y < GRID.y1; ++y)
    for (int32_t x = GRID.x0; x < GRID.x1; ++x) {
      const int got = count_holding(pieces, x, y);
      const int want = expected(x, y);
      if (got != want)
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " held " + std::to_string(got) +
               " times, not " + std::to_string(want);
    }
  return {};
}

struct RectSet {
  const char* name;
  std::vector<IntRect> rects;
};

// Hole sets (for `minus`, inside WHOLE) and rectangle sets (for `merged`) that break careless band code.
std::vector<RectSet> hostile_sets() {
  return {
      {"none", {}},
      {"one inside", {{4, 4, 10, 9}}},
      {"overlapping", {{2, 2, 14, 10}, {8, 6, 20, 16}, {10, 1, 12, 20}}},
      {"touching edges", {{0, 0, 8, 8}, {8, 0, 16, 8}, {0, 8, 8, 16}, {8, 8, 16, 16}}},
      {"touching corners only", {{0, 0, 5, 5}, {5, 5, 10, 10}}},
      {"outside", {{-10, -10, -2, -2}, {40, 30, 43, 35}, {33, 0, 40, 24}}},
      {"crossing the edges", {{-5, 3, 6, 7}, {28, -4, 36, 5}, {10, 20, 14, 30}}},
      {"empty and inverted", {{5, 5, 5, 9}, {6, 6, 9, 6}, {12, 12, 8, 16}, {0, 0, 0, 0}}},
      {"covering", {{-1, -1, 33, 25}}},
      {"covering in pieces", {{0, 0, 32, 12}, {0, 12, 16, 24}, {16, 12, 32, 24}}},
      {"nested", {{2, 2, 30, 22}, {4, 4, 10, 10}, {4, 4, 10, 10}}},
      {"same columns, separate rows", {{3, 1, 9, 4}, {3, 6, 9, 9}, {3, 9, 9, 11}}},
      {"a comb", {{1, 0, 2, 24}, {3, 0, 4, 24}, {5, 2, 6, 22}, {0, 10, 32, 11}}},
  };
}

std::vector<RectSet> random_sets() {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int32_t> coord(-6, 38);
  std::uniform_int_distribution<int> count(0, 7);
  std::vector<RectSet> sets;
  for (int i = 0; i < 300; ++i) {
    RectSet set{"random", {}};
    for (int n = count(rng); n > 0; --n) set.rects.push_back(IntRect{coord(rng), coord(rng), coord(rng), coord(rng)});
    sets.push_back(std::move(set));
  }
  return sets;
}

// Every pixel of the whole lies in exactly one piece of `minus` or in a hole, never in both; no piece leaves it.
TEST(IntRect, MinusAndTheHolesMakeUpTheWholeExactly) {
  std::vector<RectSet> sets = hostile_sets();
  std::ranges::move(random_sets(), std::back_inserter(sets));
  for (const RectSet& set : sets) {
    SCOPED_TRACE(set.name);
    const std::vector<IntRect> pieces = minus(WHOLE, set.rects);
    EXPECT_EQ(first_miscount(pieces,
                             [&](int32_t x, int32_t y) {
                               return WHOLE.contains(x, y) && count_holding(set.rects, x, y) == 0 ? 1 : 0;
                             }),
              "");
    for (const IntRect& piece : pieces) EXPECT_FALSE(piece.empty());
  }
  EXPECT_TRUE(minus(IntRect{5, 5, 5, 9}, {}).empty());  // an empty whole has nothing around anything
}

// The merged rectangles hold each pixel of the union once and nothing else; and the area they add up to is the
// union's, which is what `minus` leaves out of a whole that holds them all: two computations of one number.
TEST(IntRect, MergedHoldsTheUnionOnceEachPixel) {
  std::vector<RectSet> sets = hostile_sets();
  std::ranges::move(random_sets(), std::back_inserter(sets));
  for (const RectSet& set : sets) {
    SCOPED_TRACE(set.name);
    const std::vector<IntRect> union_pieces = merged(set.rects);
    EXPECT_EQ(first_miscount(union_pieces,
                             [&](int32_t x, int32_t y) { return count_holding(set.rects, x, y) > 0 ? 1 : 0; }),
              "");
    int64_t merged_area = 0;
    for (const IntRect& r : union_pieces) merged_area += r.area();
    int64_t left_area = 0;
    for (const IntRect& r : minus(GRID, set.rects)) left_area += r.area();
    EXPECT_EQ(merged_area + left_area, GRID.area());
  }
  // Bands with the same runs are joined: four quarters are one rectangle.
  const std::vector<IntRect> quarters{{0, 0, 8, 8}, {8, 0, 16, 8}, {0, 8, 8, 16}, {8, 8, 16, 16}};
  EXPECT_EQ(merged(quarters), std::vector<IntRect>{(IntRect{0, 0, 16, 16})});
}

// Near the ends of the int32 range nothing overflows: sizes are held, areas still add up.
TEST(IntRect, ExtremeCoordinatesKeepTheirArithmetic) {
  constexpr int32_t lo = std::numeric_limits<int32_t>::min();
  constexpr int32_t hi = std::numeric_limits<int32_t>::max();
  const IntRect everything{lo, lo, hi, hi};
  EXPECT_EQ(everything.width(), hi);
  EXPECT_EQ(IntRect::at(hi - 5, 0, 100, 1), (IntRect{hi - 5, 0, hi, 1}));
  const std::vector<IntRect> holes{{lo, lo, 0, 0}, {-10, -10, hi, 10}, {lo, 5, hi, hi}};
  const IntRect whole{lo, -100, hi, 100};
  int64_t around = 0;
  for (const IntRect& r : minus(whole, holes)) around += r.area();
  std::vector<IntRect> inside;
  for (const IntRect& h : holes) inside.push_back(intersect(h, whole));
  int64_t covered = 0;
  for (const IntRect& r : merged(inside)) covered += r.area();
  EXPECT_EQ(around + covered, whole.area());
}

// The part of one rectangle inside another, checked pixel by pixel; an empty part stays inside the other.
TEST(IntRect, IntersectKeepsTheCommonPixelsAndStaysWithinTheSecond) {
  const std::vector<RectSet> sets = hostile_sets();
  for (const RectSet& a_set : sets)
    for (const IntRect& a : a_set.rects)
      for (const IntRect& b : {WHOLE, IntRect{4, 4, 10, 9}, IntRect{33, 0, 40, 24}, IntRect{9, 9, 3, 3}}) {
        const IntRect part = intersect(a, b);
        const IntRect one[] = {part};
        EXPECT_EQ(first_miscount(one, [&](int32_t x, int32_t y) { return a.contains(x, y) && b.contains(x, y); }),
                  "");
        EXPECT_GE(part.x1, part.x0);
        EXPECT_GE(part.y1, part.y0);
        if (!b.empty()) {
          EXPECT_EQ(intersect(part, b), part);
        }
      }
}

TEST(IntRect, EnclosingFloorsAndCeilsAndHoldsTheRange) {
  EXPECT_EQ(enclosing(RectF{0.0f, 58.0f, 660.0f, 478.0f}, 1.25f), (IntRect{0, 72, 825, 670}));
  EXPECT_EQ(enclosing(RectF{-1.5f, 2.0f, 1.0f, 0.0f}, 1.0f), (IntRect{-2, 2, 0, 2}));
  const float nan = std::nanf("");
  EXPECT_EQ(enclosing(RectF{nan, 1.0f, 2.0f, nan}, 1.0f), (IntRect{0, 1, 0, 0}));
  EXPECT_EQ(enclosing(RectF{-1e12f, 0.0f, 2e12f, 1.0f}, 2.0f),
            (IntRect{std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 2}));
}

}  // namespace
}  // namespace qo
