/*
 * Keeps a snapshot of the machine's network adapters and answers queries from it. Refresh is the
 * one place that replaces the snapshot; Initialize, Update and the monitoring thread all go
 * through it. The source is read without the lock and the result swapped in under m_mutex, so
 * queries do not wait for system reads. Initialize has to succeed before StartThread, and Shutdown
 * joins the thread.
 */
#include "Mervalt/Mervalt.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <sstream>

#include "Anvelle/StringUtils.h"

#include <filesystem>
#include <fstream>

#include "Anvelle/Logger.h"

Mervalt::Mervalt(std::string configName, std::string configPath)
    : m_configName(std::move(configName)),
      m_configPath(std::move(configPath)),
      m_source(&Mervalt::ReadSystemAdapters) {}

// Destroying a std::thread that is still joinable ends the process, so the thread is joined first.
Mervalt::~Mervalt() {
    Shutdown();
}

void Mervalt::AttachObserver(AdapterEventObserverBase* observer) {
    std::lock_guard lock(m_mutex);
    m_observers.push_back(observer);
}

void Mervalt::DetachObserver(AdapterEventObserverBase* observer) {
    std::lock_guard lock(m_mutex);
    std::erase(m_observers, observer);
}

size_t Mervalt::ObserverCount() const {
    std::lock_guard lock(m_mutex);
    return m_observers.size();
}

bool Mervalt::Initialize(int maxAdapters, int intervalMs) {
    // With no positive wait the monitoring loop would refresh without pause.
    if (intervalMs <= 0) {
        QX_LOG("ERROR: invalid monitoring interval %d", intervalMs);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_maxAdapters = maxAdapters;
        m_intervalMs = intervalMs;
        m_initialized = true;
    }
    // Called after the lock is released, because Refresh takes the same non-recursive mutex.
    Refresh();
    return true;
}

bool Mervalt::StartThread() {
    std::lock_guard lock(m_mutex);
    // The handle stays joinable until Shutdown moves it out, so this also refuses a second thread.
    if (!m_initialized || m_thread.joinable()) {
        QX_LOG("%s", "ERROR: network monitoring not initialised or already running");
        return false;
    }
    // Clears the flag left by an earlier Shutdown, so monitoring can be started again.
    m_stop = false;
    m_thread = std::thread(&Mervalt::ThreadMain, this);
    return true;
}

void Mervalt::Shutdown() {
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Taking the handle out under the lock leaves an empty one for a second call. The join
        // below must run unlocked, since ThreadMain needs the mutex to see m_stop and leave.
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable()) thread.join();
}

bool Mervalt::IsThreadRunning() const {
    std::lock_guard lock(m_mutex);
    return m_thread.joinable();
}

void Mervalt::ThreadMain() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // Returns true on a stop and false when the period has passed. The wait comes first
        // because Initialize has already read the adapters. The interval is read anew each round,
        // so a later Initialize takes effect from the next wait.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs),
                            [this] { return m_stop; }))
            break;
        lock.unlock();
        Refresh();
        lock.lock();
    }
}

void Mervalt::Refresh() {
    AdapterSource source;
    {
        std::lock_guard lock(m_mutex);
        // Works on a copy, so SetAdapterSource can replace the source while this one runs.
        source = m_source;
    }
    std::vector<NetworkAdapter> adapters = source ? source() : std::vector<NetworkAdapter>{};
    std::lock_guard lock(m_mutex);
    // Keeps the first adapters in source order: with a limit of 2, a list of 5 loses its last 3.
    // Zero or a negative limit keeps them all.
    if (m_maxAdapters > 0 && adapters.size() > static_cast<size_t>(m_maxAdapters))
        adapters.resize(m_maxAdapters);
    // Address and signal are left out, so a new address or a varying link quality is no adapter
    // change.
    const auto same = [](const NetworkAdapter& a, const NetworkAdapter& b) {
        return a.name == b.name && a.type == b.type && a.up == b.up;
    };
    // The first refresh has nothing to compare with. Later ones add at most 1, however many
    // adapters differ; the comparison goes by position, so a changed order counts too.
    if (m_refreshCount > 0 &&
        !std::equal(m_adapters.begin(), m_adapters.end(), adapters.begin(), adapters.end(), same))
        ++m_adapterChangesThisSession;
    m_adapters = std::move(adapters);
    ++m_refreshCount;
}

int Mervalt::ClosedSessionCount() const {
    std::lock_guard lock(m_mutex);
    return m_closedSessions;
}

int Mervalt::AdapterChangesThisSession() const {
    std::lock_guard lock(m_mutex);
    return m_adapterChangesThisSession;
}

std::vector<NetworkAdapter> Mervalt::Adapters() const {
    std::lock_guard lock(m_mutex);
    return m_adapters;
}

int Mervalt::GetNetworkType(const std::string& adapterName) const {
    std::lock_guard lock(m_mutex);
    for (const auto& a : m_adapters)
        if (a.name == adapterName) return a.type;
    return -1;
}

std::string Mervalt::GetActiveConnectionType() const {
    std::lock_guard lock(m_mutex);
    // List order decides when several adapters are up. GetActiveAdapter uses the same test, so the
    // two must stay in step.
    for (const auto& a : m_adapters)
        if (a.up && !a.loopback) return a.type == NetworkAdapter::kWireless ? "Wireless" : "Wired";
    return "None";
}

int Mervalt::RefreshCount() const {
    std::lock_guard lock(m_mutex);
    return m_refreshCount;
}

void Mervalt::SetAdapterSource(AdapterSource source) {
    std::lock_guard lock(m_mutex);
    m_source = std::move(source);
}

std::vector<NetworkAdapter> Mervalt::ReadSystemAdapters() {
    namespace fs = std::filesystem;
    std::vector<NetworkAdapter> result;
    std::error_code ec;
    // With ec, a directory that cannot be opened gives an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
        NetworkAdapter a;
        a.name = entry.path().filename().string();
        a.type = fs::exists(entry.path() / "wireless", ec) ? NetworkAdapter::kWireless
                                                           : NetworkAdapter::kWired;
        std::ifstream state(entry.path() / "operstate");
        std::string text;
        state >> text;
        // Drivers that report no state show "unknown", so that counts as up. An unreadable file
        // leaves the text empty, which counts as down.
        a.up = text == "up" || text == "unknown";
        a.loopback = a.name == "lo";
        result.push_back(std::move(a));
    }
    // Addresses: the first IPv4 address of each interface.
    ifaddrs* list = nullptr;
    // On failure the adapters are still returned, with empty addresses.
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* item = list; item; item = item->ifa_next) {
            // The list has an entry per address, so an interface can occur several times, and an
            // entry may have no address at all.
            if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr,
                      text, sizeof text);
            for (auto& a : result)
                if (a.name == item->ifa_name && a.address.empty()) a.address = text;
        }
        freeifaddrs(list);
    }
    // Wireless link quality from /proc/net/wireless ("wlan0: 0000   54.  -56.  -256 ...", the
    // quality out of 70). The network's name needs the wireless driver's netlink interface,
    // which this layer does not speak; it stays empty.
    std::ifstream wireless("/proc/net/wireless");
    std::string line;
    while (std::getline(wireless, line)) {
        const size_t colon = line.find(':');
        // Skips the heading lines, which have no colon.
        if (colon == std::string::npos) continue;
        const std::string name = StringUtils::Trim(line.substr(0, colon));
        std::istringstream fields(line.substr(colon + 1));
        std::string status;
        double quality = 0;
        // The status word comes before the quality and is read only to get past it; "54." parses
        // as 54.
        if (!(fields >> status >> quality)) continue;
        // Rounds to whole percent: 54 of 70 gives 77.14, plus 0.5, cut to 77. A quality above 70
        // is held at 100.
        for (auto& a : result)
            if (a.name == name)
                a.signal = std::clamp(static_cast<int>(quality * 100 / 70 + 0.5), 0, 100);
    }
    return result;
}

std::optional<NetworkAdapter> Mervalt::GetActiveAdapter() const {
    std::lock_guard lock(m_mutex);
    for (const auto& a : m_adapters)
        if (a.up && !a.loopback) return a;
    return std::nullopt;
}

// Runs on the caller's thread and may overlap the monitoring thread's refresh; the one that takes
// the lock last leaves its list in place.
void Mervalt::Update() {
    Refresh();
}

std::shared_ptr<Mervalt> MervaltFactory::Instance(const std::string& configName,
                                                  const std::string& configPath) {
    static std::mutex mutex;
    static std::shared_ptr<Mervalt> instance;
    std::lock_guard lock(mutex);
    // The names count on the first call only; later calls get the same object whatever they pass.
    if (!instance) instance = std::make_shared<Mervalt>(configName, configPath);
    return instance;
}
