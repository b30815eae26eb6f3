#include "dialog/qt_ui_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

namespace {

QMessageBox::Icon BoxIcon(TMessageIcon icon)
{
    switch (icon) {
    case TMessageIcon::Information: return QMessageBox::Information;
    case TMessageIcon::Warning: return QMessageBox::Warning;
    case TMessageIcon::Error: return QMessageBox::Critical;
    case TMessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString BoxTitle(TMessageIcon icon)
{
    switch (icon) {
    case TMessageIcon::Information: return QStringLiteral("Information");
    case TMessageIcon::Warning: return QStringLiteral("Warning");
    case TMessageIcon::Error: return QStringLiteral("Error");
    case TMessageIcon::None: break;
    }
    return QCoreApplication::applicationName();
}

// The same dialog under every desktop, without overwrite questions. The type list shows each
// filter's caption alone; the pattern it filters by stays out of sight.
void SetUpCommon(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
}

}  // namespace

TQtUiPrompts::TQtUiPrompts(QWidget* parent) : FParent(parent) {}

void TQtUiPrompts::ShowMessage(const std::string& text, TMessageIcon icon)
{
    ShowDetailedMessage(text, "", icon);
}

void TQtUiPrompts::ShowDetailedMessage(const std::string& text, const std::string& detail, TMessageIcon icon)
{
    QMessageBox box(BoxIcon(icon), BoxTitle(icon), QString::fromStdString(text), QMessageBox::Ok, FParent);
    // Texts quote file names and pieces of files: shown as they are, never taken for markup. The
    // detail's label has no setter of its own for that.
    box.setTextFormat(Qt::PlainText);
    if (!detail.empty()) {
        box.setInformativeText(QString::fromStdString(detail));
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    box.exec();
}

void TQtUiPrompts::SetUpSaveDialog(QFileDialog& dialog)
{
    SetUpCommon(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Animation Script (*srp) (*.srp)"));  // shown "Animation Script (*srp)"
    dialog.setDefaultSuffix(QStringLiteral("srp"));
}

void TQtUiPrompts::SetUpOpenDialog(QFileDialog& dialog)
{
    SetUpCommon(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist may be chosen; loading it then reports "Invalid Path".
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Animation Script (*.srp)"));  // shown "Animation Script"
}

std::optional<std::string> TQtUiPrompts::RunFileDialog(QFileDialog& dialog, QString& lastFile)
{
    dialog.setIconProvider(&FFileTypes);
    // The first use in a run starts in the working folder with no name, whatever Qt remembers of
    // earlier runs; later uses start at the file chosen last in this dialog.
    if (lastFile.isEmpty())
        dialog.setDirectory(QDir::currentPath());
    else
        dialog.selectFile(lastFile);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    QString chosen = files.first();
    // Qt leaves the default suffix off when the typed name is a folder in the process's working
    // folder rather than in the dialog's, so "flight" typed elsewhere would be saved as "flight".
    const QString suffix = dialog.defaultSuffix();
    const QFileInfo info(chosen);
    if (!suffix.isEmpty() && !info.fileName().contains(u'.') && !info.isDir()) chosen += u'.' + suffix;
    lastFile = chosen;
    return QFile::encodeName(lastFile).toStdString();
}

std::optional<std::string> TQtUiPrompts::AskSaveScriptName()
{
    QFileDialog dialog(FParent);
    SetUpSaveDialog(dialog);
    return RunFileDialog(dialog, FLastSaveFile);
}

std::optional<std::string> TQtUiPrompts::AskOpenScriptName()
{
    QFileDialog dialog(FParent);
    SetUpOpenDialog(dialog);
    return RunFileDialog(dialog, FLastOpenFile);
}
