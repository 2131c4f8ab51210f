#pragma once
// Audio-device rules of the media engine: which devices the station must not use, and keeping
// the default capture device usable. The capture endpoints are the machine's (win32/
// MediaDevices.h), which tests script.

#include <string>
#include <vector>

class AudioUtil {
public:
    // True when the friendly name contains one of the excluded fragments (any case):
    // "Monitor of", "Virtual", "Loopback" unless a test set others.
    static bool IsDeviceInExcludedList(const std::string& name);
    // When the default capture endpoint is excluded, makes the first usable one the default.
    // True when the default is usable afterwards; false (logged) when no endpoint is usable or
    // the system keeps its default.
    static bool CheckAndCorrectDefaultAudioCaptureDevice();

    // Test-control surface.
    static void SetExcludedFragments(std::vector<std::string> fragments);
    // Scripts the capture endpoints alone (render endpoints and cameras none).
    static void SetCaptureDevices(std::vector<std::string> names, int defaultIndex);
    static int GetDefaultCaptureDevice();
};
