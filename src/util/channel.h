#pragma once
// An unbounded multi-producer, single-consumer channel.
//
// make_channel<T>() gives one ChannelSender and one ChannelReceiver over a shared queue. Senders are copied
// freely (every copy feeds the same queue) and may send from any thread; sending never blocks. The receiver is
// move-only and belongs to one thread. Each sender's values arrive in the order that sender sent them.
//
// When the receiver is gone, send hands the value back instead of queueing it, so the caller can see that nobody
// listens; values still queued when the receiver goes away are destroyed with it.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <utility>

#include "util/channel_core.h"

namespace qo {

template <class T>
class ChannelReceiver;

template <class T>
class ChannelSender {
public:
    // A sender connected to nothing: every send hands its value back.
    ChannelSender() = default;

    ChannelSender(const ChannelSender& other) : core_(other.core_) {
        if (core_) core_->attach_sender();
    }
    ChannelSender(ChannelSender&& other) noexcept : core_(std::move(other.core_)) {}
    ChannelSender& operator=(const ChannelSender& other) {
        if (this != &other) {
            ChannelSender copy(other);
            swap(copy);
        }
        return *this;
    }
    ChannelSender& operator=(ChannelSender&& other) noexcept {
        if (this != &other) {
            reset();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    ~ChannelSender() { reset(); }

    // Queues the value. When no receiver exists any more, the value comes back as the error.
    std::expected<void, T> send(T value) const {
        if (!core_ || core_->try_push(value) != TrySendOutcome::sent) return std::unexpected(std::move(value));
        return {};
    }

    // True while a receiver exists (a hint only: it may go away right after).
    bool receiver_alive() const { return core_ && core_->receiver_alive(); }

    // Lets go of the channel now instead of at destruction.
    void reset() {
        if (core_) core_->detach_sender();
        core_.reset();
    }

    void swap(ChannelSender& other) noexcept { core_.swap(other.core_); }

private:
    template <class U>
    friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();

    // The channel's first sender, already counted by the core.
    explicit ChannelSender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class ChannelReceiver {
public:
    ChannelReceiver() = default;
    ChannelReceiver(const ChannelReceiver&) = delete;
    ChannelReceiver& operator=(const ChannelReceiver&) = delete;
    ChannelReceiver(ChannelReceiver&& other) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
        if (this != &other) {
            close();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    ~ChannelReceiver() { close(); }

    // Takes the oldest queued value without waiting; nothing when the queue is empty.
    std::optional<T> try_receive() { return core_ ? core_->try_pop() : std::nullopt; }

    // Waits for a value; nothing once the queue is empty and every sender is gone.
    std::optional<T> receive() { return core_ ? core_->pop_waiting() : std::nullopt; }

    // Waits up to the time-out for a value; nothing on time-out or when every sender is gone.
    template <class Rep, class Period>
    std::optional<T> receive_for(std::chrono::duration<Rep, Period> timeout) {
        return core_ ? core_->pop_waiting_for(timeout) : std::nullopt;
    }

    // True while at least one sender exists.
    bool has_senders() const { return core_ && core_->has_senders(); }

private:
    template <class U>
    friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();

    explicit ChannelReceiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

    // Marks the channel as unheard; what is still queued is destroyed.
    void close() {
        if (core_) core_->close_receiver();
        core_.reset();
    }

    std::shared_ptr<detail::ChannelCore<T>> core_;
};

// A new channel: its first sender and its receiver.
template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
    auto core = std::make_shared<detail::ChannelCore<T>>(detail::ChannelCore<T>::UNBOUNDED);
    return {ChannelSender<T>(core), ChannelReceiver<T>(core)};
}

}  // namespace qo
