// Message boxes and file dialogs, behind one small interface: Qt's in the product, a scripted fake
// in tests, so that no test blocks on a modal box.
#pragma once

#include <optional>
#include <string>

enum class TMessageIcon { None, Information, Warning, Error };

class TUiPrompts {
public:
    virtual ~TUiPrompts() = default;

    // A modal message box with a single OK button.
    virtual void ShowMessage(const std::string& text, TMessageIcon icon) = 0;

    // The same box with detail below the text: what failed and why (the file, the entry, the
    // system's reason), one line each.
    virtual void ShowDetailedMessage(const std::string& text, const std::string& detail, TMessageIcon icon)
    {
        ShowMessage(detail.empty() ? text : text + "\n\n" + detail, icon);
    }

    // The save dialog SavePath: filter "Animation Script (*srp)" for "*.srp"; the default extension
    // "srp" is appended when the typed name has none. No confirmation. Empty when cancelled.
    virtual std::optional<std::string> AskSaveScriptName() = 0;

    // The open dialog OpenScript: filter "Animation Script" for "*.srp"; nothing appended.
    // Empty when cancelled.
    virtual std::optional<std::string> AskOpenScriptName() = 0;
};
