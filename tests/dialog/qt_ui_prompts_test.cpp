// The script file dialogs as real, non-native QFileDialogs, driven while they run modally.
#include "dialog/qt_ui_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs act on the next modal widget of type W once it is shown; counts how many it met.
template <typename W> void WhenShown(const std::function<void(W&)>& act, int& met)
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
            // As a user does: go to the file's folder, then type its name there (a name given with a
            // folder of its own could be taken as a subfolder of the same name in the first folder).
            dialog.setDirectory(QFileInfo(name).absolutePath());
            dialog.selectFile(QFileInfo(name).fileName());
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

TEST_F(QtUiPromptsTest, SaveDialogAppendsSrpThoughTheWorkingFolderHoldsAFolderOfThatName)
{
    QTemporaryDir working;
    ASSERT_TRUE(QDir(working.path()).mkdir("flight"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    int met = 0;
    TypeNameAndAccept(QString::fromStdString(Path("flight")), met);
    const auto name = Prompts.AskSaveScriptName();
    QDir::setCurrent(before);
    EXPECT_EQ(met, 1);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, Path("flight.srp"));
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

// The file type as the dialog's type list shows it.
QString ShownFilter(const QFileDialog& dialog)
{
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    return types && types->count() == 1 ? types->itemText(0) : QString("(%1 types)").arg(types ? types->count() : -1);
}

TEST_F(QtUiPromptsTest, DialogsAreSetUpWithTheirFiltersAndNoQuestions)
{
    QFileDialog save;
    TQtUiPrompts::SetUpSaveDialog(save);
    EXPECT_EQ(ShownFilter(save).toStdString(), "Animation Script (*srp)");
    EXPECT_EQ(save.nameFilters(), QStringList{"Animation Script (*srp) (*.srp)"}) << "the pattern is *.srp";
    EXPECT_EQ(save.defaultSuffix(), "srp");
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(save.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(save.testOption(QFileDialog::DontConfirmOverwrite));

    QFileDialog open;
    TQtUiPrompts::SetUpOpenDialog(open);
    EXPECT_EQ(ShownFilter(open).toStdString(), "Animation Script");
    EXPECT_EQ(open.nameFilters(), QStringList{"Animation Script (*.srp)"});
    EXPECT_EQ(open.defaultSuffix(), "");
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::AnyFile);
    EXPECT_TRUE(open.testOption(QFileDialog::DontUseNativeDialog));
}

// What a file dialog offers when it opens: its folder and the name in its name field.
struct TOffer {
    QString Folder;
    QString Name;
};

// Records what the next file dialog offers, then cancels it.
void RecordOfferAndCancel(TOffer& offer, int& met)
{
    WhenShown<QFileDialog>(
        [&offer](QFileDialog& dialog) {
            offer.Folder = dialog.directory().absolutePath();
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            offer.Name = name ? name->text() : QString("(no name field)");
            dialog.reject();
        },
        met);
}

TEST_F(QtUiPromptsTest, EachDialogOffersItsOwnLastFileWithinARunAndNothingInTheNext)
{
    int met = 0;
    TypeNameAndAccept(QString::fromStdString(Path("opened.srp")), met);
    ASSERT_TRUE(Prompts.AskOpenScriptName());
    TypeNameAndAccept(QString::fromStdString(Path("saved.srp")), met);
    ASSERT_TRUE(Prompts.AskSaveScriptName());

    // The same run: each dialog offers the file chosen last in it, and a cancel keeps it.
    for (int pass = 0; pass < 2; ++pass) {
        TOffer open, save;
        RecordOfferAndCancel(open, met);
        EXPECT_EQ(Prompts.AskOpenScriptName(), std::nullopt);
        RecordOfferAndCancel(save, met);
        EXPECT_EQ(Prompts.AskSaveScriptName(), std::nullopt);
        EXPECT_EQ(open.Folder.toStdString(), Dir.path().toStdString());
        EXPECT_EQ(open.Name.toStdString(), "opened.srp");
        EXPECT_EQ(save.Folder.toStdString(), Dir.path().toStdString());
        EXPECT_EQ(save.Name.toStdString(), "saved.srp");
    }

    // A later run's prompts remember nothing: the working folder and no name, in both dialogs.
    TQtUiPrompts next(nullptr);
    TOffer open, save;
    RecordOfferAndCancel(open, met);
    EXPECT_EQ(next.AskOpenScriptName(), std::nullopt);
    RecordOfferAndCancel(save, met);
    EXPECT_EQ(next.AskSaveScriptName(), std::nullopt);
    EXPECT_EQ(met, 8);
    for (const TOffer& offer : {open, save}) {
        EXPECT_EQ(offer.Folder.toStdString(), QDir::currentPath().toStdString());
        EXPECT_EQ(offer.Name.toStdString(), "");
    }
}

TEST_F(QtUiPromptsTest, FileTypesComeFromTheNameAloneAndReadNoFile)
{
    // A script that begins like a PNG picture, and a picture that holds text.
    const std::pair<const char*, QByteArray> files[] = {
        {"looks-like-a-picture.srp", QByteArray("\x89PNG\r\n\x1a\n[Path Parameters]\n")},
        {"holds-text.png", QByteArray("[Path Parameters]\n")},
    };
    for (const auto& [name, bytes] : files) {
        QFile file(QString::fromStdString(Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QFileInfo script(QString::fromStdString(Path("looks-like-a-picture.srp")));
    const QFileInfo picture(QString::fromStdString(Path("holds-text.png")));
    const QString pngType = QMimeDatabase().mimeTypeForName("image/png").comment();
    ASSERT_EQ(QFileIconProvider().type(script), pngType) << "Qt's provider reads the file";

    const TFileTypesByName byName;
    EXPECT_NE(byName.type(script), pngType);
    EXPECT_EQ(byName.type(picture), pngType);
    EXPECT_EQ(byName.type(QFileInfo(Dir.path())), QFileIconProvider().type(QFileInfo(Dir.path())));
}

TEST_F(QtUiPromptsTest, DialogsOpenOnAFolderWithFilesThatNeverAnswerARead)
{
    // /proc/kmsg blocks every read until the kernel logs something; the save dialog comes back to its
    // folder after a save there has failed. Both dialogs must still open and find their types by name.
    int met = 0;
    TypeNameAndAccept(QStringLiteral("/proc/corvane-test.srp"), met);
    ASSERT_TRUE(Prompts.AskSaveScriptName());
    bool byName = false;
    TOffer offer;
    WhenShown<QFileDialog>(
        [&](QFileDialog& dialog) {
            byName = dynamic_cast<const TFileTypesByName*>(dialog.iconProvider()) != nullptr;
            offer.Folder = dialog.directory().absolutePath();
            QTimer::singleShot(200, &dialog, &QDialog::reject);  // time for the folder to be listed
        },
        met);
    EXPECT_EQ(Prompts.AskSaveScriptName(), std::nullopt);
    EXPECT_EQ(met, 2);
    EXPECT_TRUE(byName);
    EXPECT_EQ(offer.Folder.toStdString(), "/proc");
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
