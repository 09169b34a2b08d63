/*
 * Plays a background-image animation by advancing frame_ on a timer from the paint manager. Each
 * tick moves to the next frame and calls ScheduleNextFrame, which arms the timer again with that
 * frame's delay. The clock starts only once the frames are decoded: until then clockWaitsForPaint_
 * holds and no timer runs, and the first PaintBkImage restarts it. Showing, hiding, attaching to a
 * manager and the destructor start or stop the timer, and painting stretches the current frame
 * over the control.
 */
#include "toolkit/gif_anim.h"

#include <cairo.h>

#include <algorithm>

#include "toolkit/paint_context.h"
#include "toolkit/paint_manager.h"
#include "toolkit/resources.h"

namespace ui {

namespace {
// The single timer id used for frame advances.
constexpr UINT kFrameTimer = 1;

const Animation* AnimationOf(const CDuiString& bkImage) {
  if (bkImage.IsEmpty()) return nullptr;
  return ResourceStore::Get().GetAnimation(ParseImageDescription(bkImage.ToUtf8()).file);
}

// Used only to decide whether the clock may run; null here makes ScheduleNextFrame wait for a
// paint.
const Animation* DecodedAnimationOf(const CDuiString& bkImage) {
  if (bkImage.IsEmpty()) return nullptr;
  return ResourceStore::Get().DecodedAnimation(ParseImageDescription(bkImage.ToUtf8()).file);
}
}  // namespace

CGifAnimUI::~CGifAnimUI() {
  // Timers are killed so no tick reaches a destroyed control.
  if (manager_) manager_->KillTimers(this);
}

const PropertyTable& CGifAnimUI::Properties() const {
  static const PropertyTable table(&CControlUI::ControlProperties(),
                                   {
                                       {"autoplay", Bind(&CGifAnimUI::SetAutoPlay, attr::Bool)},
                                       {"autosize", Ignored()},
                                   });
  return table;
}

void CGifAnimUI::SetAutoPlay(bool on) { autoPlay_ = on; }

int CGifAnimUI::GetFrameCount() {
  const Animation* anim = AnimationOf(GetBkImage());
  return anim ? static_cast<int>(anim->frames.size()) : 0;
}

void CGifAnimUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CControlUI::SetManager(manager, parent, init);
  // Attaching to a manager starts autoplay only when the control is visible.
  if (manager_ && autoPlay_ && IsVisible()) PlayGif();
}

void CGifAnimUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  if (!manager_) return;
  if (visible && autoPlay_) PlayGif();
  // Hiding pauses; showing again resumes only with autoplay on.
  if (!visible) PauseGif();
}

void CGifAnimUI::ScheduleNextFrame() {
  if (!manager_ || !playing_) return;
  // The frames are decoded when the animation is first painted, and its clock
  // starts there: an animation on a page not shown yet (the wait page, at the
  // program's start) costs nothing before it is.
  const Animation* anim = DecodedAnimationOf(GetBkImage());
  clockWaitsForPaint_ = anim == nullptr;
  if (!anim || anim->frames.size() < 2) return;
  // The delay of the current frame; the modulo keeps the index in range even if there are fewer
  // delays than frames.
  int delay = anim->delaysMs[static_cast<std::size_t>(frame_) % anim->delaysMs.size()];
  if (delay < 0) return;
  // Delays under 20 ms become 100, so 10 becomes 100 and 50 stays 50. A negative delay arms no
  // timer, so playback rests on that frame while playing_ stays true.
  manager_->SetTimer(this, kFrameTimer, static_cast<UINT>(delay < 20 ? 100 : delay));
}

void CGifAnimUI::PlayGif() {
  // Guards against arming a second schedule while one is already running.
  if (playing_) return;
  playing_ = true;
  ScheduleNextFrame();
}

void CGifAnimUI::PauseGif() {
  playing_ = false;
  if (manager_) manager_->KillTimer(this, kFrameTimer);
}

void CGifAnimUI::StopGif() {
  PauseGif();
  // Rewinds to the first frame and repaints it.
  frame_ = 0;
  Invalidate();
}

void CGifAnimUI::DoEvent(TEventUI& event) {
  if (event.Type == EventType::kTimer && event.wParam == kFrameTimer) {
    int count = GetFrameCount();
    // frame_ wraps around the frame count; with no frames it stays where it is.
    if (count > 0) frame_ = (frame_ + 1) % count;
    // On a page that is not shown the animation runs on without redrawing.
    if (IsVisibleOnScreen()) Invalidate();
    ScheduleNextFrame();
    return;
  }
  CControlUI::DoEvent(event);
}

void CGifAnimUI::PaintBkImage(PaintContext& ctx) {
  const Animation* anim = AnimationOf(GetBkImage());
  if (!anim || anim->frames.empty()) return;
  // The first paint after decoding restarts the waiting clock.
  if (clockWaitsForPaint_) ScheduleNextFrame();
  const Image& image = anim->frames[static_cast<std::size_t>(frame_) % anim->frames.size()];
  // Stretched over the control, like any background image.
  double sx = static_cast<double>(pos_.Width()) / image.width;
  double sy = static_cast<double>(pos_.Height()) / image.height;
  cairo_t* cr = ctx.cairo();
  cairo_save(cr);
  cairo_translate(cr, pos_.left, pos_.top);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, image.surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // PAD repeats the edge pixels, so the filtered, scaled edges are not blended with transparent
  // surroundings.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, image.width, image.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace ui
