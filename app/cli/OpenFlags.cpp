// Parsing the open flags.
#include "OpenFlags.h"

#include "document/DxfOptionDialog.h"
#include "params/ImportResolutionDialog.h"

#include <charconv>

namespace brenvox::cli {

// Turns command-line words into the answers an opening would otherwise ask an operator for.
// takeOpenFlags splits the arguments into an OpenFlags record and the words it does not know, and
// takeSingleFile then checks such leftovers for one file name. FlagDialogs copies the record and,
// while it lives, stands in as the dialog service and fills in the dialogs from that copy, so it
// must exist before the document is opened.
std::optional<int> parseInteger(std::string_view text) {
    int value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes no leading plus sign, so it is stepped over here: "+12" gives 12.
    if (!text.empty() && text.front() == '+')
        ++first;
    const std::from_chars_result result = std::from_chars(first, last, value);
    // Leftover characters fail the whole text: "12x" stops at the x, so ptr is not last. A lone
    // "+" leaves first equal to last, and a value beyond int sets ec.
    if (first == last || result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return value;
}

std::string_view openFlagsUsage() {
    return "[--plot-resolution N] [--dxf-annotations] [--dxf-text]";
}

bool takeOpenFlags(std::span<const std::string> arguments, OpenFlags& flags,
                   std::vector<std::string>& remaining, std::string& error) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--plot-resolution") {
            if (i + 1 >= arguments.size()) {
                error = "--plot-resolution needs a number";
                return false;
            }
            // The next word is taken as the number whatever it looks like, and i moves onto it, so
            // arguments[i] in the message below is the rejected word.
            flags.plotResolution = parseInteger(arguments[++i]);
            if (!flags.plotResolution) {
                error = "--plot-resolution takes an integer, not \"" + arguments[i] + "\"";
                return false;
            }
        } else if (argument == "--dxf-annotations") {
            flags.dxfAnnotations = true;
        } else if (argument == "--dxf-text") {
            flags.dxfText = true;
        } else {
            remaining.push_back(argument);
        }
    }
    return true;
}

FlagDialogs::FlagDialogs(const OpenFlags& flags)
    : m_flags(flags)
    , m_previous(platform::setDialogService(this)) {}

// Puts back the service the constructor got, so nested objects must end in reverse order of their
// creation.
FlagDialogs::~FlagDialogs() {
    platform::setDialogService(m_previous);
}

platform::DialogResult FlagDialogs::exec(platform::ModalDialog& dialog) {
    if (dialog.templateId() == ImportResolutionDialog::dialogId && m_flags.plotResolution) {
        if (auto* resolution = dynamic_cast<ImportResolutionDialog*>(&dialog)) {
            const int answer = *m_flags.plotResolution;
            resolution->initDialog();
            if (answer == 1000) {
                resolution->choose(ResolutionChoice::Dpi1000);
            } else if (answer == 1016) {
                resolution->choose(ResolutionChoice::Dpi1016);
            } else {
                resolution->choose(ResolutionChoice::Other);
                resolution->setNumberText(QString::number(answer));
            }
            resolution->accept();
            return platform::DialogResult::Ok;
        }
    }
    if (dialog.templateId() == DxfOptionDialog::dialogId) {
        if (auto* options = dynamic_cast<DxfOptionDialog*>(&dialog)) {
            options->initDialog();
            options->setAnnotations(m_flags.dxfAnnotations);
            options->setText(m_flags.dxfText);
            options->accept();
            return platform::DialogResult::Ok;
        }
    }
    return platform::DialogResult::Cancel;
}

bool takeSingleFile(const std::vector<std::string>& remaining, std::string_view verb,
                    std::string& file, std::string& error) {
    for (const std::string& argument : remaining) {
        // A single "-" passes as a file name; longer words starting with a dash are reported
        // before the count is checked.
        if (argument.size() > 1 && argument.front() == '-') {
            error = "unknown option " + argument;
            return false;
        }
    }
    if (remaining.size() != 1) {
        error = std::string(verb) + (remaining.empty() ? " needs a FILE" : " takes one FILE");
        return false;
    }
    file = remaining.front();
    return true;
}

} // namespace brenvox::cli
