// The progress of an output (message 1125) and the machine state text (message 1126).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace brenvox {

// The message numbers the driver library posts.
inline constexpr uint32_t outputProgressMessage = 1125;
inline constexpr uint32_t machineStateMessage = 1126;

// The engraving output dialog's progress bar (0 to 100) and status text as message 1125 moves
// them: 3 sets the total to the second parameter; 2 sets the bar to second x 100 / total, only
// once a total above 0 is known; 0 sets the bar to 100 and the status to "完成" (text 14, 21).
// Our driver library also posts 4 with the seconds a machine still needs, shown as the status
// "剩余 N秒" in the interface language ("秒" is text 14, 15, as the processing counts its
// seconds). Other first parameters
// change nothing.
class OutputProgress {
public:
    void apply(int64_t first, int64_t second);
    // The state "开始输出" leaves before the library reports: the bar at 0, "等待..." (14, 20).
    void start();

    int bar() const { return m_bar; }
    int64_t total() const { return m_total; }
    // The units the library last reported done.
    int64_t done() const { return m_done; }
    // The seconds left the library last reported, if it reports them.
    std::optional<int64_t> secondsLeft() const { return m_secondsLeft; }
    const QString& status() const { return m_status; }
    bool finished() const { return m_finished; }
    // The second parameter of the finishing message: 0 when the library ran the job; our
    // library gives 1 for a job it refused, failed to write or was stopped in.
    int64_t finishCode() const { return m_finishCode; }

private:
    int m_bar = 0;
    int64_t m_total = 0;
    int64_t m_done = 0;
    std::optional<int64_t> m_secondsLeft;
    QString m_status;
    bool m_finished = false;
    int64_t m_finishCode = 0;
};

// The machine panel's state label (1219) for message 1126: 2 "正在执行中" (20, 20), 0 "执行完成"
// (20, 21); nothing for other first parameters (the label keeps its text).
std::optional<QString> machineStateText(int64_t first);

} // namespace brenvox
