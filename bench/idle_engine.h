// The monitor engine over settings kept in memory, with its own loop held still so that a
// benchmark runs each tick itself, and made-up rows for timing the tick alone.
#pragma once

#include "core/app_settings.h"
#include "core/process_sample.h"
#include "monitor/monitor_engine.h"
#include "platform/key_value_store.h"
#include "support/quiet_login_items.h"

#include <memory>
#include <vector>

namespace pellwick::bench {

class IdleDispatcher : public SamplingDispatcher {
public:
    void dispatch(ProcessSampling&, Done) override {}
};

// `Sampler` is the row source a whole tick on this machine reads.
template <typename Sampler>
struct IdleEngine {
    MemoryKeyValueStore store;
    AppSettings settings{store, testing::quietLoginItems()};
    Sampler sampler;
    std::unique_ptr<MonitorEngine> engine;

    IdleEngine()
    {
        settings.setNotificationsEnabled(false);
        MonitorEngine::Ports ports;
        ports.sampling = &sampler;
        ports.dispatcher = std::make_unique<IdleDispatcher>();
        engine = std::make_unique<MonitorEngine>(settings, std::move(ports));
    }
};

// Processes of one user in a forest of shallow trees, a few of them busy, some with names
// that hold protection tokens; "/opt/app3/bin/backup" is there for a rule.
inline std::vector<ProcessSample> syntheticRows(int count)
{
    std::vector<ProcessSample> rows;
    rows.reserve(static_cast<size_t>(count));
    const char* names[] = {"worker", "renderer", "indexer", "python3", "spotify", "helper", "node", "backup"};
    for (qint32 i = 0; i < count; ++i) {
        ProcessSample s;
        s.pid = 1000 + i;
        s.parentPID = i % 10 == 0 ? 1 : 1000 + (i / 10) * 10;
        s.userID = 1000;
        s.cpuPercent = i % 50 == 0 ? 120.0 : (i % 7) * 0.4;
        s.state = QStringLiteral("S");
        s.name = QString::fromLatin1(names[i % 8]);
        s.executablePath = QStringLiteral("/opt/app%1/bin/").arg(i % 40) + s.name;
        s.instance = ProcessInstance{s.pid, 1000, s.parentPID, 1'699'000'000u + static_cast<quint64>(i), 0,
                                     s.executablePath};
        rows.push_back(std::move(s));
    }
    return rows;
}

}  // namespace pellwick::bench
