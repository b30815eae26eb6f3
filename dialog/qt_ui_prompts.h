// The product's prompts: Qt message boxes and the two script file dialogs. Each run's dialog has
// prompts of its own, so the last file names they keep belong to that run.
#pragma once

#include <QFileDialog>
#include <QString>

#include "dialog/file_types_by_name.h"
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

    QWidget* FParent;
    TFileTypesByName FFileTypes;  // outlives the dialogs, which only point to it
    QString FLastSaveFile;        // the save dialog's last file in this run
    QString FLastOpenFile;        // the open dialog's
};
