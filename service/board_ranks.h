#pragma once

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The entries of each level's score boards in order, each knowing how many come before it, so that a rank
// takes a logarithmic walk where SQLite would count an index range one entry at a time. A board is held
// from the first time its ranks are asked for. Safe to call from any thread.
class BoardRanks
{
public:
    // An entry's place on its board: the board's three order keys, then the run's id.
    using Key = std::tuple<int64_t, int64_t, int64_t, int64_t>;
    using LoadKeys = std::function<std::optional<std::vector<Key>>()>;

    // Whether the board is held; one that is not is loaded (all its entries) by `load`.
    bool Held(int64_t board, const std::string& level) const;
    bool Hold(int64_t board, const std::string& level, const LoadKeys& load);
    // How many entries come before `key`; nullopt when the board is not held.
    std::optional<uint32_t> Ahead(int64_t board, const std::string& level, const Key& key) const;
    // A player's entry moved from `old` (none for a new player) to `now`; boards not held are left alone.
    void Move(int64_t board, const std::string& level, const std::optional<Key>& old, const Key& now);

private:
    using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;

    mutable std::shared_mutex lock_;
    std::map<std::pair<int64_t, std::string>, Tree> boards_;
};
