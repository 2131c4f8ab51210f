#pragma once
// Audio-device rules of the media engine: which devices the station must not use, and keeping
// the default capture device usable. The device list is simulated (tests set it).

#include <string>
#include <vector>

class AudioUtil {
public:
    // True when the friendly name contains one of the excluded fragments (any case):
    // "Monitor of", "Virtual", "Loopback" unless a test set others.
    static bool IsDeviceInExcludedList(const std::string& name);
    // When the default capture device is excluded, makes the first usable one the default.
    // True when the default is usable afterwards; false (logged) when no device is usable.
    static bool CheckAndCorrectDefaultAudioCaptureDevice();

    // Test-control surface.
    static void SetExcludedFragments(std::vector<std::string> fragments);
    static void SetCaptureDevices(std::vector<std::string> names, int defaultIndex);
    static int GetDefaultCaptureDevice();
};
