#pragma once
// The queue under both channel kinds (channel.h, bounded_channel.h): values in arrival order, an optional bound,
// the number of live senders and whether the receiver is still there. Each operation takes the lock itself and
// wakes every waiter when something a waiter may be waiting for changed: a value arrived, room was made, or an
// end went away.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace qo {

enum class TrySendOutcome { sent, full, closed };

namespace detail {

template <class T>
class ChannelCore {
public:
    static constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

    // A queue of at most `capacity` values (0 counts as 1), with one sender attached.
    explicit ChannelCore(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    void attach_sender() {
        std::lock_guard lock(mutex_);
        ++senders_;
    }

    // The last sender leaving tells a waiting receiver that nothing more can come.
    void detach_sender() {
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            last = --senders_ == 0;
        }
        if (last) changed_.notify_all();
    }

    // Queues the value when the receiver listens and there is room; it is moved from only then.
    TrySendOutcome try_push(T& value) {
        {
            std::lock_guard lock(mutex_);
            if (!receiver_alive_) return TrySendOutcome::closed;
            if (queue_.size() >= capacity_) return TrySendOutcome::full;
            queue_.push_back(std::move(value));
        }
        changed_.notify_all();
        return TrySendOutcome::sent;
    }

    // Waits for room, then queues the value; false (value dropped) once the receiver is gone.
    bool push_waiting(T value) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !receiver_alive_ || queue_.size() < capacity_; });
            if (!receiver_alive_) return false;
            queue_.push_back(std::move(value));
        }
        changed_.notify_all();
        return true;
    }

    // The oldest value without waiting; nothing when the queue is empty.
    std::optional<T> try_pop() {
        std::unique_lock lock(mutex_);
        return pop_locked(lock);
    }

    // Waits for a value; nothing once the queue is empty and every sender is gone.
    std::optional<T> pop_waiting() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return value_or_end(); });
        return pop_locked(lock);
    }

    // As pop_waiting, giving up after the time-out.
    template <class Rep, class Period>
    std::optional<T> pop_waiting_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return value_or_end(); });
        return pop_locked(lock);
    }

    // Marks the channel as unheard and destroys what is still queued (outside the lock, since a value's
    // destructor may do anything).
    void close_receiver() {
        std::deque<T> leftovers;
        {
            std::lock_guard lock(mutex_);
            receiver_alive_ = false;
            leftovers.swap(queue_);
        }
        changed_.notify_all();
    }

    bool receiver_alive() {
        std::lock_guard lock(mutex_);
        return receiver_alive_;
    }

    bool has_senders() {
        std::lock_guard lock(mutex_);
        return senders_ > 0;
    }

private:
    bool value_or_end() const { return !queue_.empty() || senders_ == 0; }

    // Takes the front value and wakes a sender waiting for room (after unlocking).
    std::optional<T> pop_locked(std::unique_lock<std::mutex>& lock) {
        if (queue_.empty()) return std::nullopt;
        std::optional<T> value(std::move(queue_.front()));
        queue_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return value;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> queue_;
    const std::size_t capacity_;
    std::size_t senders_ = 1;
    bool receiver_alive_ = true;
};

}  // namespace detail
}  // namespace qo
