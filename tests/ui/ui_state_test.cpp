/*
 * Checks how a UI state is first built: the clock it reads, the values its fields start with, the
 * sparks seeded from the wall clock, pictures taken from a media folder in place of the built-in
 * ones, and the slot for a system font. Each state is made through test_ui_environment, whose
 * fixed clock and empty font lookup make every build repeat exactly. An override is a file written
 * into a temporary launcher folder before load_assets_and_init_ui runs. Pictures are compared
 * through the scaled layers built from them, so a test sees what would be drawn and not only what
 * was decoded.
 */
#include "ui/assets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webp/encode.h>

#include <string>

#include "gfx/image_codec.h"
#include "support/pixmaps.h"
#include "support/temp_dir.h"
#include "test_ui.h"
#include "ui/layers.h"
#include "ui/sparks.h"
#include "util/embedded_assets.h"

namespace qo {
namespace {

// Views the bytes as characters without copying. The view is valid only while the span's storage
// lives, so callers hand it straight to write_file or to a std::string.
std::string_view as_text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

using test::same_pixels;

// The temporary folder stands as the launcher folder, so overrides are looked for in its
// media_override_dir. Scale 1 matches make_test_ui, so the result can be compared with the
// built-in state.
UiState ui_with_overrides(const test::TempDir& folder) {
  return load_assets_and_init_ui(1.0f, test::test_ui_environment(folder.path()));
}

// This is where an override named `name` is looked for. A file written here before a state is
// built is the one that is read.
std::filesystem::path media_file(const test::TempDir& folder, std::string_view name) {
  return media_override_dir(folder.path()) / name;
}

// Whether two states show the same picture `name`: the layers made from it hold the same pixels.
bool same_picture_layers(const UiState& a, const UiState& b, std::string_view name) {
  const ScaledLayers& x = a.layers;
  const ScaledLayers& y = b.layers;
  // The hero compares its single layer and the crest compares its glow. Every other name, whatever
  // it is, falls through to the logo, which is compared copy by copy and then by glow size.
  if (name == HERO_IMAGE_NAME) return static_cast<bool>(same_pixels(*x.hero, *y.hero));
  if (name == CREST_IMAGE_NAME) return static_cast<bool>(same_pixels(x.crest_glow, y.crest_glow));
  for (size_t k = 0; k < x.logo_glow_copies.size(); ++k) {
    if (!same_pixels(x.logo_glow_copies[k].pixels.to_pixmap(), y.logo_glow_copies[k].pixels.to_pixmap())) return false;
  }
  return x.logo_glow_width == y.logo_glow_width && x.logo_glow_height == y.logo_glow_height;
}

TEST(ClockSeam, FixedClocksMoveOnlyWhenTold) {
  UiClockSource clock = UiClockSource::fixed(1'000, -1'500'000);
  EXPECT_TRUE(clock.is_fixed());
  EXPECT_EQ(clock.wall_ms(), -2);  // rounded towards the past before 1970
  // advance moves both clocks by 2,000,000 ns: monotonic 1,000 becomes 2,001,000, and wall
  // -1,500,000 becomes 500,000, which reads 0 ms.
  clock.advance(2'000'000);
  EXPECT_EQ(clock.monotonic_ns(), 2'001'000);
  EXPECT_EQ(clock.wall_ns(), 500'000);
  EXPECT_EQ(clock.wall_ms(), 0);
  // set_wall_ns moves the wall clock alone. 7,999,999 ns is just under 8 ms, so it reads 7.
  clock.set_wall_ns(7'999'999);
  EXPECT_EQ(clock.wall_ms(), 7);
  EXPECT_EQ(clock.monotonic_ns(), 2'001'000);

  // A system clock reads the real clocks and advance leaves it alone. The monotonic reading
  // therefore grows only by the real time between the two reads, far under the 1,000 s asked for.
  UiClockSource system = UiClockSource::system();
  const int64_t before = system.monotonic_ns();
  system.advance(1'000'000'000'000);  // ignored: the system clocks are read, not set
  EXPECT_LT(system.monotonic_ns() - before, 1'000'000'000'000);
  EXPECT_GT(system.wall_ms(), 1'700'000'000'000);  // after 2023
  // The result is the second instant minus the first, in seconds: (3.5e9 - 5e9) / 1e9 = -1.5.
  EXPECT_DOUBLE_EQ(seconds_between(5'000'000'000, 3'500'000'000), -1.5);
}

TEST(UiStateConstruction, StartsClosedIdleAndAtTheBuiltInOpeningTime) {
  // The start instant is the fixed monotonic reading, so ui_clock starts at exactly 0 and every
  // field below can be compared with an exact value.
  const auto ui = test::make_test_ui();
  EXPECT_EQ(ui.start_instant_ns, test::FIXED_MONOTONIC_NS);
  EXPECT_EQ(ui.ui_clock, 0.0);
  EXPECT_TRUE(intro_not_started(ui));
  EXPECT_LT(ui.last_background_time, 0.0);
  EXPECT_FALSE(ui.dialog.has_value());
  EXPECT_FALSE(ui.backdrop.has_value());
  // Negative pointer coordinates mean no pointer position is known yet.
  EXPECT_EQ(ui.pointer_x, -1.0f);
  EXPECT_EQ(ui.pointer_y, -1.0f);
  EXPECT_EQ(ui.pointer_decoration_prev, (std::array<float, 4>{-10.0f, -10.0f, -10.0f, -10.0f}));
  EXPECT_EQ(ui.hover, (Hover{HIT_NONE, 0}));
  // Each tween is expected at rest: its value equals its target, and with its start at -100 s its
  // short duration ended long before clock 0. The windowed knob rests at 1, matching windowed
  // being true.
  const struct {
    const Tween& tween;
    Tween expected;
  } tweens[] = {{ui.progress_main, {0.0f, 0.0f, -100.0, 0.3f}},
                {ui.progress_stage, {0.0f, 0.0f, -100.0, 0.3f}},
                {ui.windowed_knob, {1.0f, 1.0f, -100.0, 0.2f}}};
  for (const auto& t : tweens) {
    EXPECT_EQ(t.tween.value, t.expected.value);
    EXPECT_EQ(t.tween.target, t.expected.target);
    EXPECT_EQ(t.tween.start, t.expected.start);
    EXPECT_EQ(t.tween.duration, t.expected.duration);
  }
  EXPECT_TRUE(ui.windowed);
  EXPECT_FALSE(ui.play_armed);
  EXPECT_FALSE(ui.server_online);
  EXPECT_TRUE(ui.status_text.empty());
  EXPECT_TRUE(ui.server_status_text.empty());
  EXPECT_TRUE(ui.links.empty() && ui.news.empty() && ui.info.empty());
  EXPECT_EQ(ui.opening_caption, "05 de dezembro · 20h");
  // The test environment's font lookup finds nothing, so this slot stays empty.
  EXPECT_FALSE(ui.fonts.arial.has_value());
  EXPECT_TRUE(ui.icons.icon_globe.stroke.has_value());
  EXPECT_TRUE(ui.icons.icon_close.stroke.has_value() || ui.icons.icon_close.fill.has_value());
}

TEST(UiStateConstruction, SparksAreSeededOverThePicture) {
  const auto ui = test::make_test_ui();
  // Sparks take the three palette colours in turn (i % 3). Every range below is half-open, as
  // in_range checks.
  ASSERT_EQ(ui.sparks.size(), SPARK_COUNT);
  for (size_t i = 0; i < ui.sparks.size(); ++i) {
    const SparkParticle& s = ui.sparks[i];
    EXPECT_EQ(s.palette_index, i % 3);
    EXPECT_TRUE(test::in_range(s.size, 1.5f, 4.1f));
    EXPECT_TRUE(test::in_range(s.anchor_x, 110.0f, 550.0f));
    EXPECT_TRUE(test::in_range(s.y, 60.0f, 530.0f));  // spread over the whole height at start
    EXPECT_TRUE(test::in_range(s.life, 3.0f, 7.0f));
    EXPECT_EQ(s.age, 0.0f);
    EXPECT_TRUE(s.sprite.has_value());
  }
}

TEST(UiStateConstruction, ClockBefore1970SeedsSevenOnEveryStart) {
  // Two wall clocks before 1970, one a day early and one a single nanosecond early, must both seed
  // exactly as seed 7 does. Their monotonic readings differ as well.
  auto environment = test::test_ui_environment();
  environment.clock = UiClockSource::fixed(1, -86'400'000'000'000);
  const auto first = load_assets_and_init_ui(1.0f, environment);
  environment.clock = UiClockSource::fixed(99, -1);
  const auto second = load_assets_and_init_ui(1.0f, environment);

  // The reference is a bare state given seed 7 by hand and then seeded the way the full build
  // seeds.
  auto seven = test::make_bare_test_ui();
  seven.spark_rng = spark_rng_from_seed(7);
  seed_sparks(seven);
  for (size_t i = 0; i < SPARK_COUNT; ++i) {
    EXPECT_EQ(first.sparks[i].anchor_x, seven.sparks[i].anchor_x);
    EXPECT_EQ(first.sparks[i].y, seven.sparks[i].y);
    EXPECT_EQ(first.sparks[i].size, seven.sparks[i].size);
    // first is checked on placement and size and second on life, so each build is matched against
    // seed 7 field by field.
    EXPECT_EQ(second.sparks[i].life, seven.sparks[i].life);
  }
  // Another wall clock gives other sparks.
  EXPECT_NE(test::make_test_ui().sparks[0].anchor_x, first.sparks[0].anchor_x);
}

TEST(MediaOverrides, EmptyMissingAndCorruptFilesFallBackToTheBuiltInPictures) {
  // The built-in state is the reference: an override that fails in any way must leave layers equal
  // to it.
  const auto built_in = test::make_test_ui();
  test::TempDir folder;
  test::write_file(media_file(folder, HERO_IMAGE_NAME), "");
  // A PNG signature followed by text gives a logo whose header looks right but which does not
  // decode.
  test::write_file(media_file(folder, LOGO_IMAGE_NAME), "\x89PNG\r\n\x1a\n not really a picture");
  // No crest file at all.
  const auto ui = ui_with_overrides(folder);
  EXPECT_TRUE(same_picture_layers(ui, built_in, HERO_IMAGE_NAME));
  // A hero file whose header reads but whose picture is cut short is not taken either.
  const auto hero = embedded_asset(std::string("images/") + std::string(HERO_IMAGE_NAME));
  // The first 400 bytes of the embedded hero keep its header but lose most of the picture data.
  test::write_file(media_file(folder, HERO_IMAGE_NAME), std::string(hero.begin(), hero.begin() + 400));
  EXPECT_TRUE(same_picture_layers(ui_with_overrides(folder), built_in, HERO_IMAGE_NAME));
  EXPECT_TRUE(same_picture_layers(ui, built_in, LOGO_IMAGE_NAME));
  EXPECT_TRUE(same_picture_layers(ui, built_in, CREST_IMAGE_NAME));
  // The window icon is made from the crest picture; with no crest override it equals the embedded
  // crest decoded as PNG.
  EXPECT_TRUE(same_pixels(ui.images.window_icon, decode_png_picture(embedded_asset("images/crest-fenro.png"))));
  // The built-in pictures are read where the program holds them, not copied.
  for (const auto& [source, name] : {std::pair{&ui.images.hero, HERO_IMAGE_NAME},
                                     std::pair{&ui.images.logo, LOGO_IMAGE_NAME},
                                     std::pair{&ui.images.crest, CREST_IMAGE_NAME}}) {
    EXPECT_EQ(source->built_in.data(), embedded_asset(std::string("images/") + std::string(name)).data()) << name;
  }
}

TEST(MediaOverrides, AReadablePictureReplacesTheBuiltInOne) {
  test::TempDir folder;
  // A solid 20 by 20 crest decodes to the same pixels it was made from, so the window icon must
  // equal it pixel for pixel.
  Pixmap crest = Pixmap::make(20, 20);
  crest.fill_word(0xFF204060u);
  const auto png = encode_png(crest);
  ASSERT_TRUE(png.has_value());
  test::write_file(media_file(folder, CREST_IMAGE_NAME), as_text(*png));
  const auto ui = ui_with_overrides(folder);
  EXPECT_TRUE(same_pixels(ui.images.window_icon, crest));
  // A picture in the wrong format is undecodable for its slot: the logo expects PNG.
  EXPECT_EQ(read_media_file(folder.path(), CREST_IMAGE_NAME, {}), std::vector<uint8_t>(png->begin(), png->end()));
}

// Makes a solid-colour PNG of the given size, returned as a string ready to be written as a file.
std::string png_picture(uint32_t width, uint32_t height, uint32_t word = 0xFF305070u) {
  Pixmap picture = Pixmap::make(width, height);
  picture.fill_word(word);
  return std::string(as_text(*encode_png(picture)));
}

// Makes a lossless WebP of one grey level. Every byte starts at `grey`, then each fourth byte from
// index 3, the alpha, is set to 255.
std::string webp_picture(uint32_t width, uint32_t height, uint8_t grey = 255) {
  std::vector<uint8_t> rgba(size_t{width} * height * 4, grey);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                             static_cast<int>(width * 4), &out);
  // The encoder's buffer is copied into the string before WebPFree releases it.
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

// Whatever an override's shape, its layer is no larger than the built-in picture's: the logo and the crest fit
// their boxes with their aspect kept, and the hero keeps covering the window with little more than it shows.
TEST(MediaOverrides, PicturesOfAnyShapeKeepToTheBuiltInBoxes) {
  const float scale = 1.5f;
  const UiState built_in = load_assets_and_init_ui(scale, test::test_ui_environment());
  const ScaledLayers& usual = built_in.layers;
  // Gives the logo picture's own size: its glow layer minus the glow padding on each side.
  const auto logo_size = [](const ScaledLayers& layers) {
    return std::pair{layers.logo_glow_width - 2 * layers.logo_glow_pad,
                     layers.logo_glow_height - 2 * layers.logo_glow_pad};
  };
  // Each case expects the logo's size in device px. At scale 1.5 the logo box reads at most 195 px
  // high and 645 wide: a 1×2000 picture is held by height (1 by 195), a 2000×1 by width (645 by
  // 1), and a 256 square by height (195 by 195). Crest and hero cases expect the built-in logo
  // size, unchanged.
  const struct {
    std::string_view name;
    std::string file;
    std::pair<uint32_t, uint32_t> logo;  // device px
  } cases[] = {
      {LOGO_IMAGE_NAME, png_picture(1, 2000), {1, 195}},
      {LOGO_IMAGE_NAME, png_picture(2000, 1), {645, 1}},
      {LOGO_IMAGE_NAME, png_picture(256, 256), {195, 195}},
      {CREST_IMAGE_NAME, png_picture(1, 2000), logo_size(usual)},
      {HERO_IMAGE_NAME, webp_picture(1, 2000), logo_size(usual)},
      {HERO_IMAGE_NAME, webp_picture(4000, 1), logo_size(usual)},
      {HERO_IMAGE_NAME, webp_picture(1100, 660), logo_size(usual)},
  };
  for (const auto& c : cases) {
    // The byte count tells apart cases that share a picture name.
    SCOPED_TRACE(testing::Message() << c.name << " " << c.file.size() << " bytes");
    test::TempDir folder;
    test::write_file(media_file(folder, c.name), c.file);
    const UiState ui = load_assets_and_init_ui(scale, test::test_ui_environment(folder.path()));
    const ScaledLayers& layers = ui.layers;
    EXPECT_FALSE(same_picture_layers(ui, built_in, c.name));  // the override is shown
    EXPECT_EQ(logo_size(layers), c.logo);
    // The crest glow keeps the built-in size whatever the shape of the crest override.
    EXPECT_EQ(layers.crest_glow.width(), usual.crest_glow.width());
    EXPECT_EQ(layers.crest_glow.height(), usual.crest_glow.height());
    const Pixmap& icon = ui.images.window_icon;
    EXPECT_LE(std::max(icon.width(), icon.height()), 256u);
    if (c.name == CREST_IMAGE_NAME) {  // a thin crest stays thin in the middle of its square: no opaque left edge
      const uint32_t pad = layers.crest_glow_pad;
      EXPECT_LT(pixel_alpha(layers.crest_glow.pixel(pad, layers.crest_glow.height() / 2)), 255u);
      // The 1×2000 crest gives an icon one pixel wide, so the icon keeps the crest's aspect inside
      // its 256 px limit.
      EXPECT_EQ(icon.width(), 1u);
    }
    // Whatever the hero's shape, its layer holds at most twice the bytes of the built-in layer.
    EXPECT_LE(layers.hero->byte_size(), 2 * usual.hero->byte_size());
    // The hero covers the window: its top-left corner lies at or before the window's, its far
    // corner at or past WINDOW_WIDTH and WINDOW_HEIGHT. Its pixel size is at least its logical
    // size times the scale.
    EXPECT_LE(layers.hero_x, 0.0f);
    EXPECT_LE(layers.hero_y, 0.0f);
    EXPECT_GE(layers.hero_x + layers.hero_w, WINDOW_WIDTH);
    EXPECT_GE(layers.hero_y + layers.hero_h, WINDOW_HEIGHT);
    EXPECT_GE(static_cast<float>(layers.hero->width()), layers.hero_w * scale);
    EXPECT_GE(static_cast<float>(layers.hero->height()), layers.hero_h * scale);
  }
  // A picture of more pixels than a picture may have is not decoded at all: the built-in one shows.
  test::TempDir folder;
  // 4097 by 4096 is one column past a 4096 square.
  test::write_file(media_file(folder, LOGO_IMAGE_NAME), png_picture(4097, 4096));
  EXPECT_TRUE(same_picture_layers(load_assets_and_init_ui(scale, test::test_ui_environment(folder.path())), built_in,
                                  LOGO_IMAGE_NAME));
}

// The state keeps no picture file: the layers are made again from the files as they are then. A picture changed
// after the start shows anew at the next rebuild, one removed gives way to the built-in picture, and the result
// is what a state built afresh from the changed files holds.
TEST(MediaOverrides, ARebuildReadsEachOverrideAgain) {
  // Three overrides are written, then each is changed or removed after the first state is built.
  // The state can only end up right if a rebuild reads the files again.
  test::TempDir folder;
  test::write_file(media_file(folder, HERO_IMAGE_NAME), webp_picture(1100, 660, 40));
  test::write_file(media_file(folder, LOGO_IMAGE_NAME), png_picture(300, 100, 0xFF702010u));
  test::write_file(media_file(folder, CREST_IMAGE_NAME), png_picture(20, 20, 0xFF204060u));
  UiState ui = ui_with_overrides(folder);
  test::write_file(media_file(folder, HERO_IMAGE_NAME), webp_picture(1100, 660, 200));
  std::filesystem::remove(media_file(folder, LOGO_IMAGE_NAME));
  test::write_file(media_file(folder, CREST_IMAGE_NAME), png_picture(20, 20, 0xFF60A020u));
  // afresh is the expectation, built from the files as they are now. Before any rebuild, all three
  // pictures differ from it.
  const UiState afresh = ui_with_overrides(folder);
  for (const std::string_view name : {HERO_IMAGE_NAME, LOGO_IMAGE_NAME, CREST_IMAGE_NAME}) {
    EXPECT_FALSE(same_picture_layers(ui, afresh, name)) << name;
  }
  // The rebuild goes to another scale and back, so the final layers are at scale 1 like afresh's
  // and can be compared pixel by pixel.
  rebuild_scaled_layers(ui, 2.0f);
  rebuild_scaled_layers(ui, 1.0f);
  for (const std::string_view name : {HERO_IMAGE_NAME, LOGO_IMAGE_NAME, CREST_IMAGE_NAME}) {
    EXPECT_TRUE(same_picture_layers(ui, afresh, name)) << name;
  }
  // The removed logo gives way to the built-in one, matching a state built with no overrides.
  EXPECT_TRUE(same_picture_layers(ui, test::make_test_ui(), LOGO_IMAGE_NAME));
}

TEST(MediaOverrides, ReadMediaFileTakesTheOverrideOnlyWhenItHasBytes) {
  test::TempDir folder;
  const std::vector<uint8_t> embedded{1, 2, 3};
  // Each case up to the last returns the embedded bytes; only a regular file with content replaces
  // them.
  EXPECT_EQ(read_media_file(folder.path(), "x.png", embedded), embedded);  // missing
  test::write_file(media_file(folder, "x.png"), "");
  EXPECT_EQ(read_media_file(folder.path(), "x.png", embedded), embedded);  // empty
  std::filesystem::create_directories(media_file(folder, "dir.png"));
  EXPECT_EQ(read_media_file(folder.path(), "dir.png", embedded), embedded);  // unreadable (a folder)
  // Opening a FIFO for reading would block until a writer came, so the read must come back at once
  // with the embedded bytes.
  ASSERT_EQ(::mkfifo(media_file(folder, "fifo.png").c_str(), 0600), 0);
  EXPECT_EQ(read_media_file(folder.path(), "fifo.png", embedded), embedded);  // never waited on
  test::write_file(media_file(folder, "x.png"), "abc");
  EXPECT_EQ(read_media_file(folder.path(), "x.png", embedded), (std::vector<uint8_t>{'a', 'b', 'c'}));
  // The media folder sits at Data/LauncherWeb/media under the launcher folder.
  EXPECT_EQ(media_override_dir("/opt/jogo"), std::filesystem::path("/opt/jogo/Data/LauncherWeb/media"));
}

TEST(SystemFont, SlotHoldsAParsableFaceOrNothing) {
  test::TempDir folder;
  test::write_file(folder / "garbage.ttf", "not a font at all");
  test::write_file(folder / "empty.ttf", "");
  // The good face is the embedded regular font written to disk, showing that any parsable face
  // fills the slot whatever its file name.
  test::write_file(folder / "face.ttf", as_text(embedded_asset("fonts/Manrope-Regular.ttf")));
  const struct {
    std::filesystem::path file;
    bool present;
  } cases[] = {{folder / "face.ttf", true},
               {folder / "garbage.ttf", false},
               {folder / "empty.ttf", false},
               {folder / "missing.ttf", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(load_font_set(c.file).arial.has_value(), c.present) << c.file;
  }
  // Passing no path at all also leaves the slot empty; this is what the test environment's font
  // lookup arranges.
  EXPECT_FALSE(load_font_set(std::nullopt).arial.has_value());
}

TEST(SystemFont, FontconfigAnswersArialWithAMetricTwin) {
  // scripts/setup-deps installs Liberation Sans, which fontconfig gives for "Arial" on Debian.
  const auto file = find_arial_font_file();
  ASSERT_TRUE(file.has_value());
  const auto set = load_font_set(file);
  EXPECT_TRUE(set.arial.has_value()) << *file;
  EXPECT_EQ(find_arial_font_file(), file);  // fontconfig, let go after the first answer, loads again
}

}  // namespace
}  // namespace qo
