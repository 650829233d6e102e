// How the command line answers the save-file dialog: with the output path of its arguments.
#pragma once

#include "platform/FileDialogService.h"

#include <optional>
#include <string>

namespace brenvox::cli {

// Answers the save-file dialog with one path while installed (for its lifetime): the filter
// entry is the first whose patterns match the path's file name. A dialog whose filter has no
// such entry is cancelled and remembered (filterMismatch).
class SaveFileAnswer : public platform::FileDialogService {
public:
    explicit SaveFileAnswer(std::string path);
    ~SaveFileAnswer() override;
    SaveFileAnswer(const SaveFileAnswer&) = delete;
    SaveFileAnswer& operator=(const SaveFileAnswer&) = delete;

    std::optional<platform::FileDialogChoice>
    askSaveFile(const platform::SaveFileDialog& dialog) override;
    // The filter of the last dialog that offered no entry for the path, empty when none.
    const QString& filterMismatch() const { return m_filterMismatch; }

private:
    platform::FileDialogService* m_previous = nullptr;
    std::string m_path;
    QString m_filterMismatch;
};

} // namespace brenvox::cli
