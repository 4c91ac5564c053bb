// A bounded queue between the thread that reads the manifest and the threads that decrypt, so
// that a manifest of a million files never sits in memory whole.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace lumidex::decrypt {

template <typename Item>
class WorkQueue
{
public:
    explicit WorkQueue(std::size_t capacity)
        : m_capacity(capacity)
    { }

    // Waits for room; false when the queue was stopped.
    bool push(Item item)
    {
        std::unique_lock lock(m_mutex);
        m_hasRoom.wait(lock, [this] { return m_stopped || m_items.size() < m_capacity; });
        if (m_stopped) {
            return false;
        }
        m_items.push_back(std::move(item));
        m_hasItems.notify_one();
        return true;
    }

    // Waits for an item; nullopt when the queue is finished and empty, or stopped.
    std::optional<Item> pop()
    {
        std::unique_lock lock(m_mutex);
        m_hasItems.wait(lock, [this] { return m_stopped || m_finished || !m_items.empty(); });
        if (m_stopped || m_items.empty()) {
            return std::nullopt;
        }
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_hasRoom.notify_one();
        return item;
    }

    // No more items will come.
    void finish()
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_hasItems.notify_all();
    }

    // Drops what is queued and wakes every waiting thread.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_items.clear();
        m_hasItems.notify_all();
        m_hasRoom.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_hasItems;
    std::condition_variable m_hasRoom;
    std::deque<Item> m_items;
    std::size_t m_capacity;
    bool m_finished = false;
    bool m_stopped = false;
};

} // namespace lumidex::decrypt
