#pragma once
// Every test of this program runs under a product root of its own: the globals read it
// before main, so it is set by an initialiser that runs before theirs.

#include <filesystem>

namespace testing_support {
// The temporary product root of this test process.
const std::filesystem::path& TestProductRoot();
// A fresh, empty folder under it, made the product root for the calling test.
std::filesystem::path FreshProductRoot(const std::string& name);
}  // namespace testing_support
