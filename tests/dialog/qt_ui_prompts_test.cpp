// The script file dialogs as real, non-native QFileDialogs, driven while they run modally.
#include "dialog/qt_ui_prompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

// Runs act on the next modal widget of type W once it is shown; counts how many it met.
template <typename W>
void WhenShown(const std::function<void(W&)>& act, int& met)
{
    QTimer::singleShot(0, [act, &met] {
        auto* widget = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!widget) {
            WhenShown<W>(act, met);  // not up yet
            return;
        }
        ++met;
        act(*widget);
    });
}

// Types name into the dialog's file name field and accepts it.
void TypeNameAndAccept(const QString& name, int& met)
{
    WhenShown<QFileDialog>(
        [name](QFileDialog& dialog) {
            dialog.selectFile(name);
            static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept, as the Save button runs it
        },
        met);
}

struct QtUiPromptsTest : ::testing::Test {
    QTemporaryDir Dir;
    TQtUiPrompts Prompts{nullptr};

    std::string Path(const char* name) const { return QDir(Dir.path()).filePath(name).toStdString(); }
};

TEST_F(QtUiPromptsTest, SaveDialogAppendsSrpOnlyWhenTheNameHasNoExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"flight", "flight.srp"},
        {"flight.srp", "flight.srp"},
        {"flight.txt", "flight.txt"},
    };
    for (const auto& [typed, expected] : cases) {
        int met = 0;
        TypeNameAndAccept(QString::fromStdString(Path(typed)), met);
        const auto name = Prompts.AskSaveScriptName();
        EXPECT_EQ(met, 1);
        ASSERT_TRUE(name) << typed;
        EXPECT_EQ(*name, Path(expected));
    }
}

TEST_F(QtUiPromptsTest, OpenDialogAppendsNothingAndTakesANameThatDoesNotExist)
{
    int met = 0;
    TypeNameAndAccept(QString::fromStdString(Path("missing")), met);
    const auto name = Prompts.AskOpenScriptName();
    EXPECT_EQ(met, 1);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, Path("missing"));
}

TEST_F(QtUiPromptsTest, DialogsAreSetUpWithTheirFiltersAndNoQuestions)
{
    QFileDialog save;
    TQtUiPrompts::SetUpSaveDialog(save);
    EXPECT_EQ(save.nameFilters(), QStringList{"Animation Script (*srp) (*.srp)"});
    EXPECT_EQ(save.defaultSuffix(), "srp");
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(save.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(save.testOption(QFileDialog::DontConfirmOverwrite));

    QFileDialog open;
    TQtUiPrompts::SetUpOpenDialog(open);
    EXPECT_EQ(open.nameFilters(), QStringList{"Animation Script (*.srp)"});
    EXPECT_EQ(open.defaultSuffix(), "");
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::AnyFile);
    EXPECT_TRUE(open.testOption(QFileDialog::DontUseNativeDialog));
}

TEST_F(QtUiPromptsTest, CancelGivesNoNameAndTheLastFileIsOfferedAgain)
{
    int met = 0;
    TypeNameAndAccept(QString::fromStdString(Path("kept.srp")), met);
    ASSERT_TRUE(Prompts.AskOpenScriptName());

    QStringList offered;
    WhenShown<QFileDialog>(
        [&offered](QFileDialog& dialog) {
            offered = dialog.selectedFiles();
            dialog.reject();
        },
        met);
    TQtUiPrompts other(nullptr);  // a later run's prompts
    EXPECT_EQ(other.AskOpenScriptName(), std::nullopt);
    EXPECT_EQ(met, 2);
    EXPECT_EQ(offered, QStringList{QString::fromStdString(Path("kept.srp"))});
}

TEST_F(QtUiPromptsTest, MessageBoxHasTheTextTheIconAndOneOkButton)
{
    int met = 0;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    WhenShown<QMessageBox>(
        [&](QMessageBox& box) {
            text = box.text();
            icon = box.icon();
            buttons = static_cast<int>(box.buttons().size());
            box.button(QMessageBox::Ok)->click();
        },
        met);
    Prompts.ShowMessage("Invalid Path", TMessageIcon::Error);
    EXPECT_EQ(met, 1);
    EXPECT_EQ(text, "Invalid Path");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
}

}  // namespace
