#pragma once
// Where the sample front end (tests/support/frontend) reports what it sees, named to it in its
// observer.js: plain HTTP on 127.0.0.1. It also serves a page of another origin and paces the
// page's scripted steps (Hold, Release).

#include <httplib.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace front_end {

using namespace std::chrono_literals;

struct FrontEndReport {
    std::string kind, instance, origin;
    Json::Value value;
    std::chrono::steady_clock::time_point at;  // when it arrived
};

class FrontEndObserver {
public:
    FrontEndObserver() {
        m_server.set_tcp_nodelay(true);  // answers leave at once (LoopbackIdentityProvider.h)
        m_server.Post(R"(/report/(\w+))", [this](const httplib::Request& req, httplib::Response&) {
            Json::Value body;
            Json::CharReaderBuilder builder;
            std::string errors;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            if (!reader->parse(req.body.data(), req.body.data() + req.body.size(), &body, &errors))
                return;
            std::lock_guard lock(m_mutex);
            m_reports.push_back({req.matches[1], body["instance"].asString(),
                                 body["origin"].asString(), body["value"],
                                 std::chrono::steady_clock::now()});
            m_changed.notify_all();
        });
        m_server.Get("/other.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"(<!DOCTYPE html><script>
var names = Object.getOwnPropertyNames(window).filter(function (n) { return n.indexOf('QXH_') === 0; });
fetch('/report/functions', {method: 'POST', body: JSON.stringify({instance: 'other', origin: location.origin, value: names})});
fetch('/report/binding', {method: 'POST', body: JSON.stringify({instance: 'other', origin: location.origin, value: typeof window.__wardmereDocument})});
</script>)",
                            "text/html");
        });
        // The page's scripted steps: each is taken once, by the first page that asks ("go";
        // any later one gets "skip"); a held step waits until the test releases it.
        m_server.Get(R"(/step/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            const std::string step = req.matches[1];
            res.set_header("Access-Control-Allow-Origin", "*");
            if (!m_taken.insert(step).second) {
                res.set_content("skip", "text/plain");
                return;
            }
            m_waiting.push_back(step);
            m_changed.notify_all();
            m_changed.wait(lock, [&] {
                if (m_stopping) return true;
                // The identity provider answers the main page, which must be listening by
                // then: the sign-in starts once both of the station's pages are up.
                if (step == "signin" && LoadedPagesLocked() < 2) return false;
                return !m_held.count(step) || m_released.count(step) > 0;
            });
            res.set_content("go", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~FrontEndObserver() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        m_server.stop();
        m_thread.join();
    }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Waits (bounded) for a report that matches; the first one.
    std::optional<FrontEndReport> WaitFor(const std::function<bool(const FrontEndReport&)>& match,
                                          std::chrono::seconds bound = 60s) {
        std::unique_lock lock(m_mutex);
        std::optional<FrontEndReport> found;
        m_changed.wait_for(lock, bound, [&] {
            for (const auto& r : m_reports)
                if (match(r)) {
                    found = r;
                    return true;
                }
            return false;
        });
        return found;
    }
    // Steps the page waits at until Release; call before the station starts.
    void Hold(const std::set<std::string>& steps) {
        std::lock_guard lock(m_mutex);
        m_held.insert(steps.begin(), steps.end());
    }
    // Waits (bounded) until the page waits at the step, then lets it go on.
    bool Release(const std::string& step, std::chrono::seconds bound = 60s) {
        std::unique_lock lock(m_mutex);
        const bool waiting = m_changed.wait_for(lock, bound, [&] {
            return std::find(m_waiting.begin(), m_waiting.end(), step) != m_waiting.end();
        });
        m_released.insert(step);
        m_changed.notify_all();
        return waiting;
    }
    // The reports of the kind so far, in arrival order.
    std::vector<FrontEndReport> Reports(const std::string& kind) {
        std::lock_guard lock(m_mutex);
        std::vector<FrontEndReport> found;
        for (const auto& r : m_reports)
            if (r.kind == kind) found.push_back(r);
        return found;
    }
    // Everything reported so far, a line each (for failure messages).
    std::string Text() {
        std::lock_guard lock(m_mutex);
        std::string text;
        for (const auto& r : m_reports)
            text += r.kind + " " + r.instance + " " + r.origin + " " +
                    r.value.toStyledString().substr(0, 300) + "\n";
        return text;
    }

private:
    std::size_t LoadedPagesLocked() const {
        std::set<std::string> pages;
        for (const auto& r : m_reports)
            if (r.kind == "loaded") pages.insert(r.instance);
        return pages.size();
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<FrontEndReport> m_reports;
    std::vector<std::string> m_waiting;
    std::set<std::string> m_held, m_taken, m_released;
    bool m_stopping = false;
};

}  // namespace front_end
