// The command line's answer to the save-file dialog.
#include "SaveFileAnswer.h"

namespace brenvox::cli {

SaveFileAnswer::SaveFileAnswer(std::string path)
    : m_previous(platform::setFileDialogService(this))
    , m_path(std::move(path)) {}

// Puts back the service that was current at construction. Several answers must therefore end in
// reverse order of their making, as local variables do.
SaveFileAnswer::~SaveFileAnswer() {
    platform::setFileDialogService(m_previous);
}

std::optional<platform::FileDialogChoice>
SaveFileAnswer::askSaveFile(const platform::SaveFileDialog& dialog) {
    const std::optional<int> entry = platform::filterIndexForPath(dialog.filter, m_path);
    if (!entry) {
        // Kept for the caller, since a cancelled dialog alone does not say why it was cancelled.
        m_filterMismatch = dialog.filter;
        return std::nullopt;
    }
    return platform::FileDialogChoice{m_path, *entry};
}

} // namespace brenvox::cli
