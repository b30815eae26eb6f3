// The product's prompts: Qt message boxes and the two script file dialogs.
#pragma once

#include <QFileDialog>
#include <QString>

#include "dialog/ui_prompts.h"

class QWidget;

class TQtUiPrompts : public TUiPrompts {
public:
    explicit TQtUiPrompts(QWidget* parent);

    void ShowMessage(const std::string& text, TMessageIcon icon) override;
    void ShowDetailedMessage(const std::string& text, const std::string& detail, TMessageIcon icon) override;
    std::optional<std::string> AskSaveScriptName() override;
    std::optional<std::string> AskOpenScriptName() override;

    // The dialogs as they are shown, for tests that drive them.
    static void SetUpSaveDialog(QFileDialog& dialog);
    static void SetUpOpenDialog(QFileDialog& dialog);

private:
    // Shows the dialog, starting at lastFile, and keeps the chosen file there.
    std::optional<std::string> RunFileDialog(QFileDialog& dialog, QString& lastFile);

    QWidget* Parent;
};
