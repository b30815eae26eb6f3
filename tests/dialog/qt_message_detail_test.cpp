// Qt's message box with a detail below its text, as the script file's failures show it.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "dialog/qt_ui_prompts.h"

namespace {

struct TShownBox {
    QString Text, Informative;
    Qt::TextFormat Format = Qt::AutoText, InformativeFormat = Qt::AutoText;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Buttons = 0;
    bool Met = false;
};

// Reads the next message box once it is up, then presses its OK button.
void ReadNextBox(TShownBox& shown)
{
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return ReadNextBox(shown);
        const auto* informative = box->findChild<QLabel*>("qt_msgbox_informativelabel");
        shown = {box->text(),
                 box->informativeText(),
                 box->textFormat(),
                 informative ? informative->textFormat() : Qt::AutoText,
                 box->icon(),
                 static_cast<int>(box->buttons().size()),
                 true};
        box->button(QMessageBox::Ok)->click();
    });
}

TEST(QtMessageDetail, TheDetailStandsBelowTheTextAndNeitherIsMarkup)
{
    TQtUiPrompts prompts(nullptr);
    TShownBox shown;
    ReadNextBox(shown);
    prompts.ShowDetailedMessage("'<b>x</b>' is not a valid floating point value",
                                "File: /tmp/<i>a</i>.srp\nEntry: View Points1", TMessageIcon::Error);
    ASSERT_TRUE(shown.Met);
    EXPECT_EQ(shown.Text, "'<b>x</b>' is not a valid floating point value");
    EXPECT_EQ(shown.Informative, "File: /tmp/<i>a</i>.srp\nEntry: View Points1");
    EXPECT_EQ(shown.Format, Qt::PlainText);
    EXPECT_EQ(shown.InformativeFormat, Qt::PlainText);
    EXPECT_EQ(shown.Icon, QMessageBox::Critical);
    EXPECT_EQ(shown.Buttons, 1);

    // A message without detail has no informative text.
    ReadNextBox(shown);
    prompts.ShowMessage("Invalid Path", TMessageIcon::Error);
    EXPECT_EQ(shown.Text, "Invalid Path");
    EXPECT_EQ(shown.Informative, "");
}

}  // namespace
