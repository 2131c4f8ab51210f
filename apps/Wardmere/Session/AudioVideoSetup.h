#pragma once
// The station's local devices: microphones (audio capture endpoints), speakers (audio render
// endpoints) and cameras, which of them is the default or the preferred one, and changing
// them: an audio endpoint becomes the system default, a camera is told to the video program
// (message 11) and stored as [Setup] PreferredWDMDeviceName of the video INI, which the video
// program reads too.
//
// A name chosen by the page selects the device of exactly that name when one exists; only
// otherwise the older rule applies (a device whose name is empty or occurs inside the chosen
// name), so "Mic 2" selects "Mic 2" and not "Mic".
//
// Threads: the REST workers (the device routes) and the UI thread (the video program's camera
// notices) use one object; every operation holds its lock, also across the preference's read,
// change and write.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "apps/Wardmere/Core/Link.h"

class AudioVideoSetup {
public:
    struct Links : LinkSet {
        Links() : LinkSet("AudioVideoSetup::Links") {}

        // The media engine runs: the camera list is the video program's, kept by its notices.
        WM_LINK(bool(), engineInitialized);
        // Raises a page event with a boolean value (EventHandler::InvokeEvent).
        WM_LINK(void(const std::string& path, bool value), raiseEvent);
    };
    using EndpointMap = std::map<std::string, std::string>;  // endpoint id -> friendly name

    explicit AudioVideoSetup(Links links);

    // True when at least one endpoint was listed.
    bool RefreshAudioCaptureDevices();
    bool RefreshAudioRenderDevices();
    // True when the system enumeration listed a camera (never while the engine runs).
    bool RefreshVideoCaptureDevices();
    // Makes the endpoint that matches the name the system default; true only when it became so.
    bool SetDefaultAudioCaptureDevice(const std::string& name);
    bool SetDefaultAudioRenderDevice(const std::string& name);
    bool SetDefaultAudioEndpoint(const std::string& endpointId);

    void GetAudioCaptureDevices(EndpointMap& devices);
    bool SelectAudioCaptureDevice(const std::string& name);
    // Position of the default endpoint in the listed map (the order the page gets); -1 when
    // the default endpoint is not listed.
    int GetDefaultAudioCaptureIndex();
    void GetAudioRenderDevices(EndpointMap& devices);
    bool SelectAudioRenderDevice(const std::string& name);
    int GetDefaultAudioRenderIndex();

    // The video program's notices. An index beyond the list appends.
    void AddVideoDevice(int index, const std::string& name);
    void RemoveVideoDevice(int index, const std::string& name);
    void ClearVideoDevices();
    void GetVideoCaptureDevices(std::vector<std::string>& devices);
    bool SelectVideoCaptureDevice(const std::string& name);
    int GetSelectedVideoCaptureIndex();

    // The preferred camera as the page asks for it: the stored name, or, when no listed
    // camera matches it, the first camera's name, which is then stored.
    std::string ResolvePreferredCameraName();

    // [Setup] PreferredWDMDeviceName of the video INI.
    static std::string ReadPreferredCameraName();
    static bool WritePreferredCameraName(const std::string& name);

    // Fixed once made.
    const Links& GetLinks() const { return m_links; }

private:
    bool RefreshAudio(bool capture);
    bool SetDefaultAudioDevice(const EndpointMap& list, const std::string& name);
    void RaiseUpdate(bool added);

    Links m_links;
    std::recursive_mutex m_mutex;  // guards everything below
    EndpointMap m_capture;
    EndpointMap m_render;
    std::vector<std::string> m_cameras;
    int m_defaultCaptureIndex = 0;
    int m_defaultRenderIndex = 0;
    int m_selectedCameraIndex = 0;
};
