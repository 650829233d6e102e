// Progress and state messages.
#include "OutputProgress.h"

#include "texts/ProgramTexts.h"
#include "texts/TextTable.h"

#include <algorithm>

namespace brenvox {

// Folds the library's messages into the bar, status text and end mark that a dialog shows and
// OutputWatch waits for. The total has to arrive before a done count can move the bar.
void OutputProgress::apply(int64_t first, int64_t second) {
    switch (first) {
    case 3:
        m_total = second;
        break;
    case 2:
        m_done = second;
        if (m_total > 0) {
            // In doubles: second x 100 may exceed 64 bits.
            const double percent = static_cast<double>(second) * 100.0 / m_total;
            // The fraction is dropped: 7 of 9 gives 77.
            m_bar = static_cast<int>(std::clamp(percent, 0.0, 100.0));
        }
        break;
    case 4:
        // A time message arriving after the end must not replace the final status.
        if (!m_finished) {
            m_secondsLeft = std::max<int64_t>(second, 0);
            m_status = programText(ProgramText::TimeLeft)
                           .arg(QString::number(*m_secondsLeft) + interfaceText(14, 15));
        }
        break;
    case 0:
        m_bar = 100;
        m_status = interfaceText(14, 21);
        m_finished = true;
        m_finishCode = second;
        break;
    default:
        break;
    }
}

void OutputProgress::start() {
    *this = OutputProgress();
    m_status = interfaceText(14, 20);
}

std::optional<QString> machineStateText(int64_t first) {
    if (first == 2)
        return interfaceText(20, 20);
    if (first == 0)
        return interfaceText(20, 21);
    return std::nullopt;
}

} // namespace brenvox
