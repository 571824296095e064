#include "ui/backdrop_worker.h"

#include <atomic>
#include <utility>

namespace qo {
namespace {

// Numbers for drawings of the glass, unique in the process (so across workers too); 0 names none.
uint64_t next_glass_number() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void render_backdrop_now(Pixmap& target, const ScaledLayers& layers, float scale, const BackdropRequest& request) {
  draw_animated_background(target, *layers.hero, scale, layers.hero_x, layers.hero_y, *layers.overlay, request.t);
  composite_panels(target, draw_panels(target, scale, request.panels));
}

BackdropScene copy_backdrop_scene(const UiState& ui) {
  return BackdropScene{ui.layers.hero, ui.layers.hero_x,         ui.layers.hero_y,         ui.layers.overlay,
                       ui.scale,       ui.canvas.pixmap.width(), ui.canvas.pixmap.height()};
}

BackdropRenderer::BackdropRenderer(BackdropScene scene) : scene_(std::move(scene)) {}

BackdropReply BackdropRenderer::answer(BackdropRequest request) {
  // The background goes straight into the reply's pixels; the panels, when due, are blurred from it before the
  // glass is composited on. Otherwise the kept glass is composited, and where it is opaque it replaces what lies
  // under it, so the background is not drawn there: in a spare frame (every pixel of it set before) those pixels
  // are only written over, and not even that when the spare already shows this glass.
  const bool spare_fits = request.spare && request.spare->width() == scene_.width &&
                          request.spare->height() == scene_.height;
  Pixmap frame = spare_fits ? std::move(*request.spare) : Pixmap::make_for_overwrite(scene_.width, scene_.height);
  const bool panels_due =
      request.t - last_t_ >= BACKDROP_REFRESH_SECS || panel_lists_differ(request.panels, last_panels_);
  const bool glass_under_interiors = !panels_due && spare_fits;
  const std::span<const ClipRect> left_alone =
      glass_under_interiors ? std::span<const ClipRect>(opaque_glass_) : std::span<const ClipRect>();
  draw_animated_background(frame, *scene_.hero, scene_.scale, scene_.hero_x, scene_.hero_y, *scene_.overlay,
                           request.t, left_alone);
  if (panels_due) {
    kept_panels_.clear();  // the old glass goes before the new is drawn: one set of panels is held at a time
    kept_panels_ = keep_panels(frame, scene_.scale, request.panels);
    opaque_glass_ = opaque_interiors(kept_panels_);
    glass_ = next_glass_number();
    last_panels_ = request.panels;
    last_t_ = request.t;
    ++panel_renders_;
  }
  const bool spare_shows_this_glass = glass_under_interiors && request.spare_glass == glass_;
  const std::span<const ClipRect> glass_shown =
      spare_shows_this_glass ? std::span<const ClipRect>(opaque_glass_) : std::span<const ClipRect>();
  composite_kept_panels(frame, kept_panels_, glass_shown);
  return BackdropReply{std::move(frame), glass_, opaque_glass_};
}

Pixmap BackdropRenderer::render(BackdropRequest request) { return answer(std::move(request)).frame; }

void backdrop_render_worker(BackdropScene scene, BoundedReceiver<BackdropRequest> requests,
                            BoundedSender<BackdropReply> replies) {
  BackdropRenderer renderer(std::move(scene));
  while (std::optional<BackdropRequest> request = requests.receive()) {
    if (!replies.send(renderer.answer(std::move(*request)))) return;
  }
}

BackdropWorkerLink start_backdrop_worker(const UiState& ui) {
  auto [request_sender, request_receiver] = make_bounded_channel<BackdropRequest>(1);
  auto [reply_sender, reply_receiver] = make_bounded_channel<BackdropReply>(1);
  BackdropWorkerLink link;
  link.requests = std::move(request_sender);
  link.replies = std::move(reply_receiver);
  link.thread = std::jthread(backdrop_render_worker, copy_backdrop_scene(ui), std::move(request_receiver),
                             std::move(reply_sender));
  return link;
}

bool offer_backdrop_request(BackdropWorkerLink& link, BackdropRequest&& request) {
  return link.requests.try_send(std::move(request)) == TrySendOutcome::sent;
}

std::optional<BackdropReply> take_backdrop_reply(BackdropWorkerLink& link, uint32_t width, uint32_t height) {
  std::optional<BackdropReply> reply = link.replies.try_receive();
  if (!reply || reply->frame.width() != width || reply->frame.height() != height) return std::nullopt;
  return reply;
}

}  // namespace qo
