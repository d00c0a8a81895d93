// The identity of a file on the host: its device and inode, the same under every name
// and link that reaches it.
#pragma once

#include <compare>
#include <cstdint>

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
