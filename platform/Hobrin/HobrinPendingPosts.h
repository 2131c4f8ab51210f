#pragma once
// Inside the fleet monitor: the store of pending failure posts. Each post waits as one file in
// <monitor folder>/pending/ (written atomically), so posts cached by one process (a renderer
// about to crash) are delivered by the next flush of any process of the product.

#include <string>

struct HobrinResponseInfo;

namespace hobrin {

struct PendingPost {
    std::string path;  // below the fleet host, e.g. "client/event"
    std::string body;
    std::string contentType;
};

// One POST to the fleet service (Hobrin.cpp).
bool Post(const std::string& path, const std::string& body, const std::string& contentType,
          int timeoutMs, HobrinResponseInfo& info);

// True once ForceCacheFailurePosts or Shutdown ran in this process: posts go to the store.
bool PostsGoToStore();
// Adds the post to the store; false (logged) when it cannot be written.
bool StorePendingPost(const PendingPost& post);

}  // namespace hobrin
