#pragma once
// Network management: the machine's network adapters, which one is active and of what type,
// refreshed by a monitoring thread. The adapters come from /sys/class/net unless a test
// replaces the source.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class AdapterEventObserverBase;

struct NetworkAdapter {
    enum Type { kWired = 0, kWireless = 1 };
    std::string name;
    int type = kWired;
    bool up = false;
    bool loopback = false;
    std::string address;      // first IPv4 address as text; "" when it has none
    std::string networkName;  // the wireless network's name; "" when unknown or wired
    int signal = 0;           // wireless link quality in percent (0 when unknown or wired)
};

// The adapter types' names, as the station writes the active one into the video program's INI
// (0 "Wired", 1 "Wireless"; "None" for another type).
struct GenericNetworkAdapter {
    static std::string TypeName(int type);
};

class Mervalt {
public:
    using AdapterSource = std::function<std::vector<NetworkAdapter>()>;

    Mervalt(std::string configName, std::string configPath);
    ~Mervalt();  // stops the thread
    Mervalt(const Mervalt&) = delete;
    Mervalt& operator=(const Mervalt&) = delete;

    // maxAdapters: adapters kept per refresh (0 = no limit); intervalMs: monitoring period.
    // Reads the adapters once. False when the interval is not positive.
    bool Initialize(int maxAdapters, int intervalMs);
    // Starts the monitoring thread (once); false before Initialize or when already running.
    bool StartThread();
    // Stops and joins the thread; safe to call twice.
    void Shutdown();
    bool IsThreadRunning() const;

    std::vector<NetworkAdapter> Adapters() const;
    // Type of the named adapter (0 wired, 1 wireless); -1 when there is no such adapter.
    int GetNetworkType(const std::string& adapterName) const;
    // "Wired" or "Wireless" for the first adapter that is up (loopback aside), else "None".
    std::string GetActiveConnectionType() const;
    // The adapter that carries the traffic: the first one that is up (loopback aside).
    std::optional<NetworkAdapter> GetActiveAdapter() const;
    // The wireless signal in percent of the adapter that carries the traffic; 0 when that
    // adapter is wired or there is none (MervaltSignal.cpp).
    int GetActiveSignalStrength() const;
    // Reads the adapters again at once (besides the monitoring thread's period).
    void Update();
    // Number of refreshes so far (Initialize's included).
    int RefreshCount() const;

    // ---- session and commands (MervaltSession.cpp) ----
    // Command words of the robot's network-management messages: 0 is the message name the
    // station registers ("netMgmt"), 1 "status", 2 "info", 3 "roam", 4 "query", 5 "warn",
    // 6 "restart", 7 "type". FindCommand gives the number of a word, -1 for another word.
    static const char* CommandString(int command);
    static int FindCommand(const std::string& word);
    struct SentCommand {
        int command = 0;
        std::string text;
        int value = 0;
    };
    // A command to the robot's network manager (recorded; true while a session is open).
    bool SendCommand(int command, const char* text, int value);
    void StartSession();
    void CloseSession();
    bool IsSessionOpen() const;
    std::vector<SentCommand> SentCommands() const;
    // Sessions closed so far, and the adapter changes seen since the last close.
    int ClosedSessionCount() const;
    int AdapterChangesThisSession() const;

    // Adapter observers (AdapterEventObserverBase.h attaches and detaches itself); the count is
    // what tests read.
    void AttachObserver(AdapterEventObserverBase* observer);
    void DetachObserver(AdapterEventObserverBase* observer);
    size_t ObserverCount() const;

    // Test-control surface: replaces where adapters come from.
    void SetAdapterSource(AdapterSource source);

    static std::vector<NetworkAdapter> ReadSystemAdapters();

private:
    void Refresh();
    void ThreadMain();

    const std::string m_configName;
    const std::string m_configPath;

    mutable std::mutex m_mutex;  // guards everything below; UI and monitoring threads
    std::condition_variable m_wake;
    AdapterSource m_source;
    std::vector<NetworkAdapter> m_adapters;
    int m_maxAdapters = 0;
    int m_intervalMs = 0;
    int m_refreshCount = 0;
    int m_closedSessions = 0;
    int m_adapterChangesThisSession = 0;
    bool m_initialized = false;
    bool m_stop = false;
    std::thread m_thread;  // joined by Shutdown
    bool m_sessionOpen = false;
    std::vector<SentCommand> m_sentCommands;
    std::vector<AdapterEventObserverBase*> m_observers;
};

class MervaltFactory {
public:
    // The process's network-management object, made on the first call.
    static std::shared_ptr<Mervalt> Instance(const std::string& configName,
                                             const std::string& configPath);
};
