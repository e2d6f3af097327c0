/*
 * Keeps each held board in an order-statistics tree. Hold loads a board's keys once, Ahead counts
 * the keys below a given key under a shared lock, and Move replaces a player's key under an
 * exclusive lock.
 */
#include "service/board_ranks.h"

#include <mutex>

bool BoardRanks::Held(int64_t board, const std::string& level) const
{
    std::shared_lock guard(lock_);
    return boards_.count({board, level}) != 0;
}

bool BoardRanks::Hold(int64_t board, const std::string& level, const LoadKeys& load)
{
    if (Held(board, level))
        return true;
    // The load runs unlocked, so two threads may both load one board; emplace keeps the first tree
    // stored.
    const auto keys = load();
    if (!keys)
        return false;
    Tree tree;
    for (const Key& key : *keys)
        tree.insert(key);
    std::unique_lock guard(lock_);
    boards_.emplace(std::pair{board, level}, std::move(tree));
    return true;
}

std::optional<uint32_t> BoardRanks::Ahead(int64_t board, const std::string& level, const Key& key) const
{
    std::shared_lock guard(lock_);
    const auto found = boards_.find({board, level});
    if (found == boards_.end())
        return std::nullopt;
    return static_cast<uint32_t>(found->second.order_of_key(key));
}

void BoardRanks::Move(int64_t board, const std::string& level, const std::optional<Key>& old, const Key& now)
{
    std::unique_lock guard(lock_);
    const auto found = boards_.find({board, level});
    if (found == boards_.end())
        return;
    if (old)
        found->second.erase(*old);
    found->second.insert(now);
}
