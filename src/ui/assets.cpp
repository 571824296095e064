/*
 * Builds the window's starting state. load_font_set reads the optional system font first, then
 * parses the six embedded faces. load_assets_and_init_ui starts the hero layer on a future, then
 * loads fonts, icons and picture sources while it runs. It seeds the spark generator and passes
 * the future with the decoded crest to rebuild_scaled_layers, which must run before the sparks are
 * seeded and drawn.
 */
#include "ui/assets.h"

#include <string>

#include "gfx/fatal.h"
#include "icons/builtin_icons.h"
#include "platform/files.h"
#include "text/font.h"
#include "ui/layers.h"
#include "ui/sparks.h"
#include "ui/status.h"
#include "util/embedded_assets.h"

namespace qo {
namespace {

Font load_embedded_font(std::string_view file) {
  auto font = load_font(embedded_asset(std::string("fonts/") + std::string(file)));
  if (!font) gfx_fatal("fonte");
  return std::move(*font);
}

// The Arial slot stays empty when no file was found, its bytes can't be read, or they don't parse.
std::optional<Font> load_system_font(const std::optional<std::filesystem::path>& file) {
  if (!file) return std::nullopt;
  const auto bytes = read_font_file_for_program_life(*file);
  if (!bytes) return std::nullopt;
  return load_font(*bytes);
}

}  // namespace

FontSet load_font_set(const std::optional<std::filesystem::path>& system_font_file) {
  std::optional<Font> arial = load_system_font(system_font_file);
  return FontSet{load_embedded_font("Manrope-Regular.ttf"),  load_embedded_font("Manrope-Medium.ttf"),
                 load_embedded_font("Manrope-SemiBold.ttf"), load_embedded_font("Manrope-Bold.ttf"),
                 load_embedded_font("Urbanist-Bold.ttf"),    load_embedded_font("Urbanist-ExtraBold.ttf"),
                 std::move(arial)};
}

UiState load_assets_and_init_ui(float scale, const UiEnvironment& environment) {
  // The hero layer, the longest part, is made from the picture's file alone while the fonts, icons, pictures and
  // the other layers are made here. Each picture is decoded once, and its file let go once it is.
  const PictureSource hero_source = picture_source(environment.launcher_folder, HERO_IMAGE_NAME);
  // Started before anything else so the slowest layer builds while the fonts and icons load.
  std::future<HeroLayer> hero = start_hero_layer(hero_source, scale);
  const auto system_font = environment.find_system_font ? environment.find_system_font() : std::nullopt;
  UiState ui(load_font_set(system_font), environment.clock);
  ui.icons = build_builtin_icons();
  ui.images.hero = hero_source;
  ui.images.logo = picture_source(environment.launcher_folder, LOGO_IMAGE_NAME);
  ui.images.crest = picture_source(environment.launcher_folder, CREST_IMAGE_NAME);
  // Decoded once here and used twice: for the window icon and for the scaled layers.
  const Pixmap crest = decode_png_picture(ui.images.crest);
  ui.images.window_icon = window_icon_picture(crest);
  // Seeding from the wall clock gives the sparks a different start on each launch.
  ui.spark_rng = spark_rng_from_seed(spark_seed_from_wall_clock(environment.clock.wall_ns()));
  set_opening_time(ui, DEFAULT_OPENING_TIME);
  rebuild_scaled_layers(ui, scale, std::move(hero), crest);
  seed_sparks(ui);
  build_spark_sprites(ui);
  return ui;
}

}  // namespace qo
