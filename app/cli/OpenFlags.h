// The file argument and flags of every command that opens a file, and what they answer.
#pragma once

#include "document/DrawingOpening.h"
#include "platform/DialogService.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenvox::cli {

// The exit status of every command.
enum class ExitStatus { Success = 0, Failed = 1, BadUsage = 2 };

// How the questions of an opening are answered on the command line.
struct OpenFlags {
    // The plot resolution question: answered with this value, cancelled when there is none.
    std::optional<int> plotResolution;
    // The DXF option dialog: confirmed with annotations and text included when set.
    bool dxfAnnotations = false;
    bool dxfText = false;
};

// The usage text of the open flags: "[--plot-resolution N] [--dxf-annotations] [--dxf-text]".
std::string_view openFlagsUsage();

// Takes the open flags out of `arguments`, leaving every other argument in order in
// `remaining`. False with a reason in `error` when a flag is malformed (a missing or
// non-integer N).
bool takeOpenFlags(std::span<const std::string> arguments, OpenFlags& flags,
                   std::vector<std::string>& remaining, std::string& error);

// Checks what is left after a verb's flags: no option among it and exactly one FILE, which is
// stored in `file`. False with a reason in `error` otherwise ("VERB needs a FILE", ...).
bool takeSingleFile(const std::vector<std::string>& remaining, std::string_view verb,
                    std::string& file, std::string& error);

// The whole text as a decimal integer in the range of int (an optional "+" first), or nothing.
std::optional<int> parseInteger(std::string_view text);

// Answers the dialogs of an opening from the flags, installed as the dialog service for its
// lifetime (the one it replaced comes back afterwards). The import resolution dialog (242) is
// run as an operator would: it opens, the choice follows the number (1000, 1016, otherwise the
// third choice with the number typed) and OK stores it in InterfaceMsg. Without the flag, and
// for every other dialog, the answer is Cancel. The DXF option dialog (276) is always confirmed,
// with annotations and text as the two DXF flags say, and OK stores them in InterfaceMsg.
class FlagDialogs : public platform::DialogService {
public:
    explicit FlagDialogs(const OpenFlags& flags);
    ~FlagDialogs() override;
    FlagDialogs(const FlagDialogs&) = delete;
    FlagDialogs& operator=(const FlagDialogs&) = delete;

    platform::DialogResult exec(platform::ModalDialog& dialog) override;

private:
    OpenFlags m_flags;
    platform::DialogService* m_previous;
};

} // namespace brenvox::cli
