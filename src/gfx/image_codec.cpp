/*
 * Converts between straight RGBA bytes and premultiplied pixmaps, and decodes WebP and PNG into
 * pixmaps and encodes PNG from them. Both decoders write into the pixmap's own rows and then
 * premultiply, in place, the pixels that are not opaque. The PNG encoder first unpremultiplies
 * into a straight RGBA copy. libpng reports errors by longjmp back into run_png_read or
 * run_png_write. For that reason, whatever must outlive the jump sits in a PngReadJob or
 * PngWriteJob owned by the caller, and the caller destroys the libpng structs after the run on
 * both outcomes.
 */
#include "gfx/image_codec.h"

#include <png.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace qo {

std::optional<Pixmap> premultiply_rgba(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  const auto bytes = pixmap_byte_count(width, height);
  // Sizes for which pixmap_byte_count gives no count, and input shorter than width*height*4 bytes,
  // give nullopt. Bytes past that count are ignored.
  if (!bytes || rgba.size() < *bytes) return std::nullopt;
  auto pixmap = Pixmap::try_make(width, height);
  if (!pixmap) return std::nullopt;
  const auto words = pixmap->pixels();
  for (size_t i = 0; i < words.size(); ++i) {
    const uint8_t* p = rgba.data() + i * 4;
    const uint32_t a = p[3];
    // Each channel is multiplied by alpha and divided by 255 with rounding. For example, red 200
    // at alpha 128 gives (25600+127)/255 = 100.
    words[i] = pack_argb(a, (p[0] * a + 127) / 255, (p[1] * a + 127) / 255, (p[2] * a + 127) / 255);
  }
  return pixmap;
}

std::vector<uint8_t> unpremultiply_to_rgba(const Pixmap& pixmap) {
  std::vector<uint8_t> out(pixmap.byte_size());
  const auto words = pixmap.pixels();
  auto channel = [](uint32_t c, uint32_t a) -> uint8_t {
    // This is the rounded inverse of premultiplying, capped at 255. A round trip can move a
    // channel by one: red 100 at alpha 128 gives (25500+64)/128 = 199, not 200.
    return static_cast<uint8_t>(std::min<uint32_t>((c * 255 + a / 2) / a, 255));
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const uint32_t w = words[i];
    const uint32_t a = pixel_alpha(w);
    uint8_t* p = out.data() + i * 4;
    // A transparent pixel becomes four zero bytes: its colour is gone, and dividing by its alpha
    // would divide by zero.
    if (a == 0) {
      p[0] = p[1] = p[2] = p[3] = 0;
      continue;
    }
    p[0] = channel(pixel_red(w), a);
    p[1] = channel(pixel_green(w), a);
    p[2] = channel(pixel_blue(w), a);
    p[3] = static_cast<uint8_t>(a);
  }
  return out;
}

namespace {

// The premultiplied form of one straight pixel word (bytes B, G, R, A in memory), as premultiply_rgba makes it.
uint32_t premultiply_word(uint32_t word) {
  const uint32_t a = pixel_alpha(word);
  return pack_argb(a, (pixel_red(word) * a + 127) / 255, (pixel_green(word) * a + 127) / 255,
                   (pixel_blue(word) * a + 127) / 255);
}

void premultiply_in_place(Pixmap& pixmap) {
  for (uint32_t& word : pixmap.pixels()) {
    // Opaque pixels are skipped because the premultiply leaves them unchanged: (c*255+127)/255 =
    // c.
    if (pixel_alpha(word) != 0xFF) word = premultiply_word(word);
  }
}

}  // namespace

// Decoded straight into the pixmap's own memory in its byte order (B, G, R, A), with no zero-fill and no second
// buffer. A lossy image without an alpha plane comes out opaque and needs no premultiplying pass; any other
// (lossless images carry alpha in every pixel, whatever their header says) gets one.
std::optional<Pixmap> decode_webp_to_pixmap(std::span<const uint8_t> bytes, uint64_t max_pixels) {
  WebPDecoderConfig config;
  if (bytes.empty() || !WebPInitDecoderConfig(&config)) return std::nullopt;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) return std::nullopt;
  const int width = config.input.width;
  const int height = config.input.height;
  if (width <= 0 || height <= 0) return std::nullopt;
  // The pixel limit is checked from the header, before anything is allocated. The product is taken
  // in 64 bits, so 65536 by 65536 does not wrap to 0.
  if (uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) > max_pixels) return std::nullopt;
  auto pixmap = Pixmap::try_make_for_overwrite(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  // A pixmap not of exactly the header's size is refused, because the decoder fills rows of
  // width*4 bytes.
  if (!pixmap || pixmap->width() != static_cast<uint32_t>(width) ||
      pixmap->height() != static_cast<uint32_t>(height)) {
    return std::nullopt;
  }
  config.output.colorspace = MODE_BGRA;
  // With external memory, WebPDecode writes into the pixmap's buffer instead of its own. The later
  // WebPFreeDecBuffer therefore frees nothing of the pixmap.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = pixmap->bytes().data();
  config.output.u.RGBA.stride = width * 4;
  config.output.u.RGBA.size = pixmap->byte_size();
  const bool decoded = WebPDecode(bytes.data(), bytes.size(), &config) == VP8_STATUS_OK;
  // This runs whether or not decoding succeeded.
  WebPFreeDecBuffer(&config.output);
  if (!decoded) return std::nullopt;
  constexpr int LOSSY = 1;
  // Format 1 is lossy in libwebp's features. Only a lossy image without an alpha plane skips the
  // pass; lossless and mixed (0) images take it.
  if (config.input.has_alpha || config.input.format != LOSSY) premultiply_in_place(*pixmap);
  return pixmap;
}

namespace {

// libpng reports errors by jumping back to the setjmp of the calling function; everything that outlives such
// a jump lives in these records, outside the functions that call setjmp.
struct PngReadJob {
  std::span<const uint8_t> input;
  // The count of input bytes already handed to libpng. It never exceeds input.size().
  size_t position = 0;
  uint64_t max_pixels = ANY_PIXEL_COUNT;
  std::optional<Pixmap> pixmap;
  // These point into the pixmap's rows, so png_read_image writes straight into them.
  std::vector<png_bytep> rows;
};

struct PngWriteJob {
  // This holds the straight-colour copy that the row pointers aim into. It must stay alive until
  // png_write_image has run.
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  // png_write_to_job appends the encoded bytes here.
  std::vector<uint8_t> output;
};

// libpng's error handler jumps back to the active setjmp with value 1 and never returns to libpng.
[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_ignore_warning(png_structp, png_const_charp) {}

void png_read_from_job(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
  // When libpng asks for more than remains (for example 16 bytes with 8 left), png_error raises
  // "truncated" and the read ends as a failure.
  if (count > job->input.size() - job->position) png_error(png, "truncated");
  std::memcpy(out, job->input.data() + job->position, count);
  job->position += count;
}

void png_write_to_job(png_structp png, png_bytep data, png_size_t count) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  job->output.insert(job->output.end(), data, data + count);
}

void png_flush_nothing(png_structp) {}

// Reads the image header and prepares the buffers; false when the size is unusable.
bool prepare_png_rows(png_structp png, png_infop info, PngReadJob* job) {
  png_read_info(png, info);
  const png_byte color_type = png_get_color_type(png, info);
  const png_byte bit_depth = png_get_bit_depth(png, info);
  // These transforms bring every colour type to 8 bits and four channels. Sixteen-bit samples are
  // cut to 8, palettes and low-depth grey are expanded, and tRNS becomes alpha.
  if (bit_depth == 16) png_set_strip_16(png);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (has_trns) png_set_tRNS_to_alpha(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Images without alpha or tRNS get a 0xFF filler after the colour. For example, 8-bit RGB comes
  // out as B, G, R, 0xFF once png_set_bgr applies.
  if (!(color_type & PNG_COLOR_MASK_ALPHA) && !has_trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);  // the pixmap's byte order: B, G, R, A
  // For interlaced images this makes png_read_image run every pass itself.
  png_set_interlace_handling(png);
  // The header values are refreshed so the width, height and rowbytes read next describe the
  // transformed output.
  png_read_update_info(png, info);

  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || !pixmap_byte_count(width, height)) return false;
  if (uint64_t{width} * height > job->max_pixels) return false;
  // A row must be exactly four bytes per pixel, the layout the pixmap rows receive.
  if (png_get_rowbytes(png, info) != size_t{width} * 4) return false;
  job->pixmap = Pixmap::try_make_for_overwrite(width, height);
  if (!job->pixmap || job->pixmap->width() != width || job->pixmap->height() != height) return false;
  // An allocation failure here becomes a false result instead of an exception passing through
  // libpng's frames.
  try {
    job->rows.resize(height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t y = 0; y < height; ++y) job->rows[y] = reinterpret_cast<png_bytep>(job->pixmap->row(y));
  return true;
}

bool run_png_read(png_structp png, png_infop info, PngReadJob* job) {
  // setjmp returns nonzero when png_fail jumps back. Nothing in this frame needs cleaning up,
  // since the job and the libpng structs belong to the caller.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, job, png_read_from_job);
  if (!prepare_png_rows(png, info, job)) return false;
  png_read_image(png, job->rows.data());
  return true;
}

bool run_png_write(png_structp png, png_infop info, PngWriteJob* job, uint32_t width, uint32_t height) {
  // This error path works as in run_png_read: a libpng error lands here and the write reports
  // false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, job, png_write_to_job, png_flush_nothing);
  // The output is 8-bit RGBA, not interlaced, matching the R, G, B, A byte order of the
  // unpremultiplied rows.
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, job->rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// Decoded row by row straight into the pixmap's own memory in its byte order, then premultiplied in place: no
// second buffer of the picture's size.
std::optional<Pixmap> decode_png(std::span<const uint8_t> bytes, uint64_t max_pixels) {
  // The 8-byte PNG signature is checked before any libpng state is created.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_ignore_warning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  PngReadJob job;
  job.input = bytes;
  job.max_pixels = max_pixels;
  const bool ok = run_png_read(png, info, &job);
  // The structs are destroyed on both outcomes. A pixmap made before a failure goes away with the
  // job.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return std::nullopt;
  // PNG colour is straight, so the decoded pixmap is premultiplied here, once the rows are
  // complete.
  premultiply_in_place(*job.pixmap);
  return std::move(job.pixmap);
}

std::optional<std::vector<uint8_t>> encode_png(const Pixmap& pixmap) {
  PngWriteJob job;
  job.rgba = unpremultiply_to_rgba(pixmap);
  job.rows.resize(pixmap.height());
  // Row pointers step by the pixmap's stride through the RGBA copy.
  for (uint32_t y = 0; y < pixmap.height(); ++y) job.rows[y] = job.rgba.data() + size_t{y} * pixmap.stride();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_ignore_warning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  const bool ok = run_png_write(png, info, &job, pixmap.width(), pixmap.height());
  png_destroy_write_struct(&png, &info);
  if (!ok) return std::nullopt;
  return std::move(job.output);
}

}  // namespace qo
