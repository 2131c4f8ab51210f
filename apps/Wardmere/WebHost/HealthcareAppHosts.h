#pragma once
// Host labels by which the station recognises the healthcare applications it treats
// specially: the legacy clinical applications (their popups open in the default browser
// with a single sign-on), their training host, the image viewer and the stroke program's
// server. Compared against a URL's parsed host, never against the whole URL text.

namespace HealthcareAppHosts {
// The legacy clinical applications' host begins with the long label; the short label alone
// marks an application record as one of them.
inline constexpr const char* kLegacyLongLabel = "caredeckone.";
inline constexpr const char* kLegacyShortLabel = "caredeck";
inline constexpr const char* kTrainingLabel = "caredecktraining.";
inline constexpr const char* kImageViewerLabel = "imageviewer.";
inline constexpr const char* kStrokeServerLabel = "strokeserver.";
// A record whose URL begins with the maker's domain word is the maker's own application.
inline constexpr const char* kMakerDomainWord = "morvessa";
}  // namespace HealthcareAppHosts
