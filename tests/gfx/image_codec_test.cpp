/*
 * Tests the image codec: premultiply_rgba turning straight RGBA bytes into premultiplied ARGB
 * pixmaps, PNG encoding and decoding, PNGs of several layouts written with libpng, refusal of
 * empty, truncated and damaged data, WebP decoding checked against libwebp's own straight
 * decoding, and the pixel-count limit both decoders take. The decoding tests take their expected
 * pixels from premultiply_rgba, whose arithmetic the first test pins down.
 */
#include "gfx/image_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <random>
#include <vector>

namespace qo {
namespace {

TEST(PremultiplyRgba, ScalesColourChannelsByAlpha) {
  const std::vector<uint8_t> rgba{255, 128, 0, 128, 10, 20, 30, 255, 200, 100, 50, 0};
  // Pixel 0 at alpha 128: 255 → 128 and 128 × 128 / 255 = 64.25 → 64; pixel 2 has alpha 0, so its
  // whole word is 0 whatever its colour bytes.
  const auto pm = premultiply_rgba(rgba, 3, 1);
  ASSERT_TRUE(pm);
  EXPECT_EQ(pm->pixel(0, 0), pack_argb(128, 128, 64, 0));
  EXPECT_EQ(pm->pixel(1, 0), pack_argb(255, 10, 20, 30));
  EXPECT_EQ(pm->pixel(2, 0), 0u);
}

TEST(PremultiplyRgba, RejectsEmptyOversizedAndShortInput) {
  // The 16 bytes hold 4 pixels: zero sides, 65536 × 65536 pixels and a 5 × 1 image that needs 20
  // bytes are refused, while 2 × 2 fits exactly.
  const std::vector<uint8_t> rgba(16, 255);
  EXPECT_FALSE(premultiply_rgba(rgba, 0, 4));
  EXPECT_FALSE(premultiply_rgba(rgba, 4, 0));
  EXPECT_FALSE(premultiply_rgba(rgba, 65536, 65536));
  EXPECT_FALSE(premultiply_rgba(rgba, 5, 1));
  EXPECT_TRUE(premultiply_rgba(rgba, 2, 2));
}

// Colour channels are drawn from 0..alpha, so each word is a valid premultiplied pixel; the fixed
// seed repeats the image.
Pixmap random_premultiplied(uint32_t w, uint32_t h) {
  Pixmap pm = Pixmap::make(w, h);
  std::mt19937 rng(99);
  for (uint32_t& word : pm.pixels()) {
    const uint32_t a = rng() % 256;
    word = pack_argb(a, rng() % (a + 1), rng() % (a + 1), rng() % (a + 1));
  }
  return pm;
}

// Straight RGBA bytes of random pixels.
std::vector<uint8_t> random_rgba(uint32_t w, uint32_t h, uint32_t seed) {
  // Unlike the premultiplied helpers, colour bytes here may exceed alpha.
  std::mt19937 rng(seed);
  std::vector<uint8_t> rgba(size_t{w} * h * 4);
  for (uint8_t& b : rgba) b = static_cast<uint8_t>(rng());
  return rgba;
}

TEST(Png, EncodeThenDecodeGivesTheSamePixels) {
  const Pixmap original = random_premultiplied(31, 17);
  const auto encoded = encode_png(original);
  ASSERT_TRUE(encoded);
  ASSERT_GT(encoded->size(), 8u);
  // The PNG signature takes the first 8 bytes, and its second is 'P'.
  EXPECT_EQ((*encoded)[1], 'P');
  const auto decoded = decode_png(*encoded);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width(), 31u);
  ASSERT_EQ(decoded->height(), 17u);
  // The round trip must give back every word exactly.
  EXPECT_TRUE(std::equal(original.pixels().begin(), original.pixels().end(), decoded->pixels().begin()));
}

struct PngSink {
  std::vector<uint8_t> bytes;
};

void append_png(png_structp png, png_bytep data, png_size_t n) {
  // png_get_io_ptr gives back the sink passed to png_set_write_fn, so libpng's output collects in
  // sink.bytes.
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->bytes.insert(sink->bytes.end(), data, data + n);
}

// A small 8-bit grey PNG with no alpha channel.
std::vector<uint8_t> grey_png(const std::vector<uint8_t>& values, uint32_t w, uint32_t h) {
  PngSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &sink, append_png, nullptr);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // values holds h rows of w bytes, one grey sample each.
  for (uint32_t y = 0; y < h; ++y) png_write_row(png, values.data() + size_t{y} * w);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return sink.bytes;
}

TEST(Png, GreyImagesBecomeOpaqueGrey) {
  const auto bytes = grey_png({0, 100, 255, 7}, 2, 2);
  const auto pm = decode_png(bytes);
  ASSERT_TRUE(pm);
  // Each grey value fills all three colour channels at alpha 255: 100 is 0x64 and 7 is 0x07.
  EXPECT_EQ(pm->pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(pm->pixel(1, 0), 0xFF646464u);
  EXPECT_EQ(pm->pixel(0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(pm->pixel(1, 1), 0xFF070707u);
}

// A PNG of any layout from its rows' bytes (a palette and its alphas when given).
std::vector<uint8_t> layout_png(uint32_t w, uint32_t h, int colour_type, int bit_depth, int interlace,
                                const std::vector<uint8_t>& data, const std::vector<png_color>& palette = {},
                                const std::vector<uint8_t>& alphas = {}) {
  PngSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &sink, append_png, nullptr);
  png_set_IHDR(png, info, w, h, bit_depth, colour_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  png_write_info(png, info);
  // data holds h rows of equal length, so one row is its size over h: W × 8 bytes for the 16-bit
  // RGBA case.
  const size_t row_bytes = data.size() / h;
  std::vector<png_bytep> rows(h);
  // png_write_image takes all rows at once, which also serves the interlaced layout; its row
  // pointers are non-const, hence the cast.
  for (uint32_t y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(data.data() + y * row_bytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return sink.bytes;
}

// Every layout a picture may come in decodes to the premultiplied form of the straight pixels it was written
// from: colour with and without alpha, interlaced, grey with alpha, a palette with alphas, 16-bit channels (their
// high byte kept).
TEST(Png, EveryLayoutDecodesToThePremultipliedStraightPixels) {
  constexpr uint32_t W = 13;
  constexpr uint32_t H = 9;
  const std::vector<uint8_t> rgba = random_rgba(W, H, 5);
  std::mt19937 rng(6);
  const std::vector<png_color> palette{{200, 10, 30}, {0, 255, 90}, {17, 34, 51}};
  const std::vector<uint8_t> palette_alphas{128, 0};  // the third entry is opaque
  // Each layout's bytes and the straight pixels they stand for.
  std::vector<uint8_t> rgb, rgb_seen, grey_alpha, grey_alpha_seen, indices, indices_seen, wide;
  for (size_t i = 0; i < W * H; ++i) {
    const uint8_t* p = &rgba[4 * i];
    // Every layout is built from the same random pixels: rgb drops alpha and is seen as opaque,
    // grey-with-alpha keeps red as grey, and the palette cycles through indices 0, 1, 2.
    rgb.insert(rgb.end(), {p[0], p[1], p[2]});
    rgb_seen.insert(rgb_seen.end(), {p[0], p[1], p[2], 255});
    grey_alpha.insert(grey_alpha.end(), {p[0], p[3]});
    grey_alpha_seen.insert(grey_alpha_seen.end(), {p[0], p[0], p[0], p[3]});
    const png_color& c = palette[i % 3];
    indices.push_back(static_cast<uint8_t>(i % 3));
    indices_seen.insert(indices_seen.end(), {c.red, c.green, c.blue, i % 3 < 2 ? palette_alphas[i % 3] : uint8_t{255}});
    // Each 16-bit channel stores the 8-bit value as its high byte, first as PNG stores samples,
    // with a random low byte that decoding must drop.
    for (size_t k = 0; k < 4; ++k) wide.insert(wide.end(), {p[k], static_cast<uint8_t>(rng())});
  }
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    // pixels refers to the vectors above, which outlive cases.
    const std::vector<uint8_t>& pixels;
  } cases[] = {
      {"rgba", layout_png(W, H, PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE, rgba), rgba},
      {"rgba interlaced", layout_png(W, H, PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_ADAM7, rgba), rgba},
      {"rgba 16-bit", layout_png(W, H, PNG_COLOR_TYPE_RGBA, 16, PNG_INTERLACE_NONE, wide), rgba},
      {"rgb", layout_png(W, H, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, rgb), rgb_seen},
      {"grey with alpha", layout_png(W, H, PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, grey_alpha),
       grey_alpha_seen},
      {"palette with alphas",
       layout_png(W, H, PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, indices, palette, palette_alphas),
       indices_seen},
  };
  for (const auto& c : cases) {
    const auto expected = premultiply_rgba(c.pixels, W, H);
    const auto decoded = decode_png(c.file);
    ASSERT_TRUE(expected && decoded) << c.name;
    ASSERT_EQ(decoded->width(), W) << c.name;
    ASSERT_EQ(decoded->height(), H) << c.name;
    EXPECT_TRUE(std::ranges::equal(decoded->pixels(), expected->pixels())) << c.name;
  }
}

TEST(Png, CorruptOrTruncatedDataDecodesToNothing) {
  EXPECT_FALSE(decode_png({}));
  const std::vector<uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '!'};
  EXPECT_FALSE(decode_png(junk));
  const auto encoded = *encode_png(random_premultiplied(20, 20));
  // Cuts at the bare 8-byte signature, a little beyond it, and at half the file all decode to
  // nothing.
  for (size_t cut : {size_t{8}, size_t{20}, size_t{40}, encoded.size() / 2}) {
    EXPECT_FALSE(decode_png(std::span(encoded).first(cut))) << cut;
  }
  auto damaged = encoded;
  damaged[40] ^= 0xFF;  // inside the image data chunk: its checksum fails
  EXPECT_FALSE(decode_png(damaged));
}

TEST(Webp, LosslessImageWithAlphaDecodesPremultiplied) {
  // Two by two, stride 8: opaque red, green at alpha 128, blue at alpha 0, and (255, 128, 0) at
  // alpha 128, which premultiplies as in the first test.
  const std::vector<uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 128, 0, 128};
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(rgba.data(), 2, 2, 8, &out);
  ASSERT_GT(size, 0u);
  const std::vector<uint8_t> webp(out, out + size);
  WebPFree(out);
  const auto pm = decode_webp_to_pixmap(webp);
  ASSERT_TRUE(pm);
  const auto expected = premultiply_rgba(rgba, 2, 2);
  EXPECT_EQ(pm->pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(pm->pixel(1, 0), expected->pixel(1, 0));
  EXPECT_EQ(pm->pixel(1, 1), pack_argb(128, 128, 64, 0));
  // Only the alpha of the transparent pixel is checked, so whatever colour bytes the encoder keeps
  // under zero alpha do not matter.
  EXPECT_EQ(pixel_alpha(pm->pixel(0, 1)), 0u);
}

// The decoder writes premultiplied pixels straight into the pixmap; the reference decodes to straight RGBA and
// premultiplies afterwards. Both must agree to the bit, with and without alpha, lossy and lossless.
TEST(Webp, DirectDecodingMatchesStraightDecodingThenPremultiplying) {
  constexpr int W = 61;
  constexpr int H = 37;
  std::vector<uint8_t> rgba = random_rgba(W, H, 9);
  // Pixels 0, 4, 8… become opaque and pixels 1, 5, 9… transparent, so both ends of the alpha range
  // are covered beside the random ones.
  for (size_t i = 3; i < rgba.size(); i += 16) rgba[i] = 255;
  for (size_t i = 7; i < rgba.size(); i += 16) rgba[i] = 0;
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  struct Encoded {
    const char* name;
    uint8_t* data = nullptr;
    size_t size = 0;
  };
  Encoded forms[] = {{"lossless rgba"}, {"lossy rgba"}, {"lossy rgb"}, {"lossless rgb"}};
  forms[0].size = WebPEncodeLosslessRGBA(rgba.data(), W, H, W * 4, &forms[0].data);
  forms[1].size = WebPEncodeRGBA(rgba.data(), W, H, W * 4, 80.0f, &forms[1].data);
  // The lossy forms use quality 80; the rows' strides are W × 4 or W × 3 bytes.
  forms[2].size = WebPEncodeRGB(rgb.data(), W, H, W * 3, 80.0f, &forms[2].data);
  forms[3].size = WebPEncodeLosslessRGB(rgb.data(), W, H, W * 3, &forms[3].data);
  for (Encoded& form : forms) {
    ASSERT_GT(form.size, 0u) << form.name;
    int width = 0;
    int height = 0;
    uint8_t* straight = WebPDecodeRGBA(form.data, form.size, &width, &height);
    ASSERT_TRUE(straight) << form.name;
    // libwebp's straight decode, premultiplied afterwards, is the reference; lossy forms differ
    // from rgba itself, so the comparison is against what the same data decodes to.
    const auto expected = premultiply_rgba(std::span<const uint8_t>(straight, size_t{W} * H * 4), W, H);
    WebPFree(straight);
    const auto decoded = decode_webp_to_pixmap(std::span<const uint8_t>(form.data, form.size));
    WebPFree(form.data);
    ASSERT_TRUE(expected && decoded) << form.name;
    ASSERT_EQ(decoded->width(), uint32_t{W});
    EXPECT_TRUE(std::equal(decoded->pixels().begin(), decoded->pixels().end(), expected->pixels().begin()))
        << form.name;
  }
}

TEST(Webp, LossyImageWithoutAlphaIsOpaque) {
  std::vector<uint8_t> rgb(16 * 16 * 3, 90);
  uint8_t* out = nullptr;
  // A uniform grey of 90 at quality 90; lossy coding may shift values, hence the margin of 4, but
  // a form without alpha must decode fully opaque.
  const size_t size = WebPEncodeRGB(rgb.data(), 16, 16, 16 * 3, 90.0f, &out);
  ASSERT_GT(size, 0u);
  const std::vector<uint8_t> webp(out, out + size);
  WebPFree(out);
  const auto pm = decode_webp_to_pixmap(webp);
  ASSERT_TRUE(pm);
  EXPECT_EQ(pm->width(), 16u);
  for (uint32_t w : pm->pixels()) {
    ASSERT_EQ(pixel_alpha(w), 255u);
    ASSERT_NEAR(static_cast<int>(pixel_green(w)), 90, 4);
  }
  // Half the file and no data at all decode to nothing.
  EXPECT_FALSE(decode_webp_to_pixmap(std::span(webp).first(webp.size() / 2)));
  EXPECT_FALSE(decode_webp_to_pixmap({}));
}

// A picture whose header declares more pixels than the caller allows is refused before its pixels are decoded.
TEST(DecodeLimit, BothFormatsRefusePicturesAboveThePixelCount) {
  const std::vector<uint8_t> rgba(8 * 4 * 4, 200);
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(rgba.data(), 8, 4, 8 * 4, &out);
  ASSERT_GT(size, 0u);
  const std::vector<uint8_t> webp(out, out + size);
  WebPFree(out);
  const auto png = encode_png(*premultiply_rgba(rgba, 8, 4));
  ASSERT_TRUE(png);
  // An 8 × 4 picture has 32 pixels: a limit of 32 lets it through and 31 refuses it, for WebP and
  // PNG alike.
  EXPECT_TRUE(decode_webp_to_pixmap(webp, 32));
  EXPECT_FALSE(decode_webp_to_pixmap(webp, 31));
  EXPECT_TRUE(decode_png(*png, 32));
  EXPECT_FALSE(decode_png(*png, 31));
}

}  // namespace
}  // namespace qo
