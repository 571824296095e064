#pragma once
// A bounded single-producer, single-consumer channel.
//
// make_bounded_channel<T>(capacity) gives one BoundedSender and one BoundedReceiver over a queue that never
// holds more than `capacity` values (at least 1). Both ends are move-only and belong to one thread each.
// try_send and try_receive never wait, so a thread that must not stall (the window's) uses those; send and
// receive wait for room or for a value. Either end going away wakes the other: a waiting send gives up when the
// receiver is gone, a waiting receive once the queue is empty and the sender is gone.
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "util/channel_core.h"

namespace qo {

template <class T>
class BoundedReceiver;

template <class T>
class BoundedSender {
 public:
  BoundedSender() = default;
  BoundedSender(const BoundedSender&) = delete;
  BoundedSender& operator=(const BoundedSender&) = delete;
  BoundedSender(BoundedSender&&) noexcept = default;
  BoundedSender& operator=(BoundedSender&& other) noexcept {
    if (this != &other) {
      close();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~BoundedSender() { close(); }

  // Queues the value when there is room; it is moved from only then, so a value a full queue or a missing
  // receiver refuses stays with the caller.
  TrySendOutcome try_send(T&& value) { return core_ ? core_->try_push(value) : TrySendOutcome::closed; }

  // Waits for room, then queues the value; false (value dropped) once the receiver is gone.
  bool send(T value) { return core_ && core_->push_waiting(std::move(value)); }

  // Lets go of the channel now instead of at destruction.
  void close() {
    if (core_) core_->detach_sender();
    core_.reset();
  }

 private:
  template <class U>
  friend std::pair<BoundedSender<U>, BoundedReceiver<U>> make_bounded_channel(std::size_t capacity);

  explicit BoundedSender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class BoundedReceiver {
 public:
  BoundedReceiver() = default;
  BoundedReceiver(const BoundedReceiver&) = delete;
  BoundedReceiver& operator=(const BoundedReceiver&) = delete;
  BoundedReceiver(BoundedReceiver&&) noexcept = default;
  BoundedReceiver& operator=(BoundedReceiver&& other) noexcept {
    if (this != &other) {
      close();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~BoundedReceiver() { close(); }

  // Takes the oldest queued value without waiting; nothing when the queue is empty.
  std::optional<T> try_receive() { return core_ ? core_->try_pop() : std::nullopt; }

  // Waits for a value; nothing once the queue is empty and the sender is gone.
  std::optional<T> receive() { return core_ ? core_->pop_waiting() : std::nullopt; }

  // Marks the channel as unheard and destroys what is still queued.
  void close() {
    if (core_) core_->close_receiver();
    core_.reset();
  }

 private:
  template <class U>
  friend std::pair<BoundedSender<U>, BoundedReceiver<U>> make_bounded_channel(std::size_t capacity);

  explicit BoundedReceiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

// A new channel holding at most `capacity` values (0 counts as 1).
template <class T>
std::pair<BoundedSender<T>, BoundedReceiver<T>> make_bounded_channel(std::size_t capacity) {
  auto core = std::make_shared<detail::ChannelCore<T>>(capacity);
  return {BoundedSender<T>(core), BoundedReceiver<T>(core)};
}

}  // namespace qo
