// Runs glib's default main context from the UI thread's platform loop
// without ever blocking that thread: a helper thread polls the context's file
// descriptors and posts a message when one is ready or its timeout passes; the
// UI thread then runs the context's non-blocking iterations (the accessibility
// bridge's D-Bus traffic) and hands the helper the next set of descriptors.
#pragma once

#include <functional>
#include <memory>

namespace toolkit {

class GlibPump {
 public:
  // On the UI thread, which owns its platform::MessageLoop. The default
  // context is acquired for this thread until the pump goes.
  GlibPump();
  ~GlibPump();
  GlibPump(const GlibPump&) = delete;
  GlibPump& operator=(const GlibPump&) = delete;

  // False when the context could not be acquired (another thread owns it).
  bool ok() const;
  // Something on the UI thread added work to the context (sent a message on
  // the bus, added a source): dispatch soon and poll anew. Cheap; coalesced.
  void Kick();
  // Runs `task` on the UI thread from the loop, outside any dispatch of the
  // context (an action that may open a modal pop-up). Any thread may post.
  void Post(std::function<void()> task);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace toolkit
