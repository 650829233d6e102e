// The command line's answers to dialogs.
#include "CliDialogs.h"

#include "app/ImportResolutionQuestion.h"

namespace brenvox::cli {

// Both classes install themselves as the current service when constructed, keep the service they
// displaced and put it back when destroyed, so overlapping instances must go in reverse order of
// construction. In between they answer each dialog at once from values the command line supplied.
CliDialogs::CliDialogs()
    : m_previous(platform::setDialogService(this)) {}

CliDialogs::~CliDialogs() {
    platform::setDialogService(m_previous);
}

platform::DialogResult CliDialogs::exec(platform::ModalDialog& dialog) {
    if (dialog.templateId() == ImportResolutionQuestion::TemplateId && m_importResolution) {
        if (auto* question = dynamic_cast<ImportResolutionQuestion*>(&dialog)) {
            // Typed into the third choice, so that any integer is taken as it is.
            question->choice = 2;
            // The text goes back through resolution(), which parses it for this choice only: 600
            // becomes "600" and then 600 again.
            question->numberText = QString::number(*m_importResolution);
            return platform::DialogResult::Ok;
        }
    }
    return platform::DialogResult::Cancel;
}

CliSaveFileDialog::CliSaveFileDialog(std::string path)
    : m_previous(platform::setFileDialogService(this))
    , m_path(std::move(path)) {}

CliSaveFileDialog::~CliSaveFileDialog() {
    platform::setFileDialogService(m_previous);
}

std::optional<platform::FileDialogChoice>
CliSaveFileDialog::askSaveFile(const platform::SaveFileDialog& dialog) {
    const std::optional<int> entry = platform::filterIndexForPath(dialog.filter, m_path);
    if (!entry) {
        // A later dialog that does match leaves this filter in place.
        m_filterMismatch = dialog.filter;
        return std::nullopt;
    }
    return platform::FileDialogChoice{m_path, *entry};
}

} // namespace brenvox::cli
