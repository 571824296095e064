#pragma once
// The backdrop worker: a thread that draws the background with its glass on request and hands back whole
// frames, linked to the window by two channels of one value each; and the same drawing on the calling thread for
// the frames before it starts.
#include <cstdint>
#include <optional>
#include <vector>

#include "gfx/pixmap.h"
#include "ui/backdrop.h"
#include "ui/glass_panels.h"
#include "ui/ui_state.h"

namespace qo {

// The backdrop drawn on the calling thread: the background at the request's t with every panel's glass drawn
// afresh, in a canvas-sized frame. What the frame painter shows before the worker starts.
void render_backdrop_now(Pixmap& target, const ScaledLayers& layers, float scale, const BackdropRequest& request);

// What the worker draws from: the scaled layers it needs, shared with the window's state.
struct BackdropScene {
  SharedPixmap hero = std::make_shared<const Pixmap>();
  float hero_x = 0.0f;
  float hero_y = 0.0f;
  SharedPixmap overlay = std::make_shared<const Pixmap>();
  float scale = 1.0f;
  uint32_t width = 1;  // the canvas size
  uint32_t height = 1;
};
BackdropScene copy_backdrop_scene(const UiState& ui);  // shares the layers, copies the rest

// The worker's drawing state: the frame it paints the background into and the panel images it keeps.
class BackdropRenderer {
 public:
  explicit BackdropRenderer(BackdropScene scene);

  // The background at the request's t with the glass composited on it, and the glass it shows. The panels are
  // drawn again only when BACKDROP_REFRESH_SECS have passed since they last were or when the list differs from the
  // last one drawn. The answer is painted into the request's spare frame when it has the canvas's size.
  BackdropReply answer(BackdropRequest request);
  // The answer's frame alone.
  Pixmap render(BackdropRequest request);

  // How many times the panels were drawn (for tests).
  uint64_t panel_renders() const { return panel_renders_; }

 private:
  BackdropScene scene_;
  double last_t_ = -100.0;  // so the first request always draws the panels
  std::vector<PanelBackdrop> last_panels_;
  std::vector<KeptPanel> kept_panels_;
  std::vector<ClipRect> opaque_glass_;  // where the kept glass replaces the background (opaque_interiors)
  uint64_t glass_ = 0;                   // the number of the kept glass
  uint64_t panel_renders_ = 0;
};

// The worker's loop: serves each request that arrives until the request channel closes or a reply finds no
// receiver.
void backdrop_render_worker(BackdropScene scene, BoundedReceiver<BackdropRequest> requests,
                            BoundedSender<BackdropReply> replies);

// Starts the worker on the state's scaled layers.
BackdropWorkerLink start_backdrop_worker(const UiState& ui);

// Offers a request without waiting; false when the worker is still busy with an earlier one (this frame's
// request is then skipped, and the request with its spare frame stays with the caller) or is gone.
bool offer_backdrop_request(BackdropWorkerLink& link, BackdropRequest&& request);

// A reply the worker has ready, taken without waiting. A reply whose size is not width x height (drawn for
// another scale) is discarded.
std::optional<BackdropReply> take_backdrop_reply(BackdropWorkerLink& link, uint32_t width, uint32_t height);

}  // namespace qo
