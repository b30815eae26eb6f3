// The script generator dialog as the user first meets it: controls, defaults, hints, focus and keys.
#include "dialog/makepath.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

#include "chart/xy_graph_widget.h"
#include "dialog/path_box.h"
#include "dialog/spin_edit.h"
#include "support/fake_prompts.h"
#include "support/test_terrain.h"
#include "terrain/flat_image.h"

namespace {
// GoogleTest builds a new fixture for each test, so focus, text or enabled states that one test
// leaves behind can't reach the next. Members are constructed from top to bottom and destroyed in
// reverse, which the order of these three relies on.
struct DialogFixture : ::testing::Test {
    TestTerrain terrain = TestTerrain::Ramp(40, 30);
    // Ownership goes to the unique_ptr handed to the dialog's constructor. This raw pointer is
    // just a way for a test to reach the fake, and deleting it here would free the object twice.
    FakePrompts* prompts = new FakePrompts;
    // Must stay below terrain and prompts, because its constructor takes a view of the one and the
    // pointer of the other. As the last member it is also destroyed first, while the terrain still
    // exists.
    TCreatePath dialog{terrain.View(), std::unique_ptr<TUiPrompts>(prompts)};
};

// geometry() is relative to the parent widget, so controls inside a group box are measured from
// that box's corner. Height at (112, 24) in GroupBox2, itself at (336, 96), stands at (448, 120)
// in the dialog.
QRect Bounds(const QWidget* w)
{
    return w->geometry();
}
}  // namespace

// The dialog isn't shown here, so positions, size and captions must all be in place when the
// constructor returns.
TEST_F(DialogFixture, ControlsStandWhereTheLayoutPutsThem)
{
    EXPECT_EQ(dialog.windowTitle(), "Script Generator v0.5 Beta");
    EXPECT_EQ(dialog.size(), QSize(514, 460));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "no resizing";
    struct Row {
        const QWidget* control;
        QRect bounds;
    } rows[] = {
        {dialog.PathGroup, {8, 8, 321, 321}},     {dialog.FlatImage, {8, 8, 321, 321}},
        {dialog.PathBox, {8, 8, 321, 321}},       {dialog.GroupBox1, {336, 3, 177, 94}},
        {dialog.Shape1, {8, 32, 33, 4}},          {dialog.Label5, {48, 22, 112, 26}},
        {dialog.Shape2, {8, 64, 33, 4}},          {dialog.Label6, {48, 56, 121, 26}},
        {dialog.GroupBox2, {336, 96, 177, 137}},  {dialog.Label2, {8, 24, 69, 26}},
        {dialog.Height, {112, 24, 57, 22}},       {dialog.Label1, {8, 56, 54, 13}},
        {dialog.MinHeight, {112, 51, 57, 22}},    {dialog.Label4, {8, 80, 31, 13}},
        {dialog.Speed, {88, 78, 81, 21}},         {dialog.Generate, {336, 240, 81, 25}},
        {dialog.ResetPath, {432, 240, 81, 25}},   {dialog.Load, {336, 272, 81, 25}},
        {dialog.Save, {432, 272, 81, 25}},        {dialog.OkBtn, {336, 304, 177, 25}},
        {dialog.FlightGraph, {0, 336, 513, 121}},
    };
    // The class name narrows down a failing row. Several rows share a class, so the printed
    // rectangles have to tell those apart.
    for (const Row& row : rows) EXPECT_EQ(Bounds(row.control), row.bounds) << row.control->metaObject()->className();

    EXPECT_EQ(dialog.GroupBox1->title(), "Legend");
    EXPECT_EQ(dialog.GroupBox2->title(), "Path Parameters");
    EXPECT_EQ(dialog.Label5->text(), "Camera path.  Edit with left mouse button.");
    EXPECT_EQ(dialog.Label6->text(), "Target path (on top).  Edit with right mouse button.");
    EXPECT_EQ(dialog.Label2->text(), "Default height above surface");
    EXPECT_EQ(dialog.Label1->text(), "Min. Height");
    EXPECT_EQ(dialog.Label4->text(), "Speed");
    EXPECT_EQ(dialog.Generate->text(), "Generate");
    EXPECT_EQ(dialog.ResetPath->text(), "Reset");
    EXPECT_EQ(dialog.Load->text(), "Load Script");
    EXPECT_EQ(dialog.Save->text(), "Save Script");
    EXPECT_EQ(dialog.OkBtn->text(), "Close");
}

TEST_F(DialogFixture, StartsWithTheDefaults)
{
    // An ASSERT, since the defaults below mean little if the dialog couldn't get ready; the test
    // stops here in that case.
    ASSERT_TRUE(dialog.ReadyForEditing());
    EXPECT_FALSE(dialog.Generate->isEnabled());
    EXPECT_FALSE(dialog.Save->isEnabled());
    EXPECT_TRUE(dialog.ResetPath->isEnabled());
    EXPECT_TRUE(dialog.Load->isEnabled());
    EXPECT_TRUE(dialog.OkBtn->isEnabled());
    EXPECT_EQ(dialog.HeightValue(), 500);
    EXPECT_EQ(dialog.MinHeightValue(), 0);
    EXPECT_EQ(dialog.SpeedText(), "Moderate");
    // A QComboBox has a line edit only while it is editable. The speed tests below call lineEdit()
    // and would get a null pointer otherwise.
    EXPECT_TRUE(dialog.Speed->isEditable());
    // The order counts as well as the wording: the test that picks from the list addresses "Slow"
    // as row 1 and "Very Fast" as row 4.
    QStringList items;
    for (int i = 0; i < dialog.Speed->count(); ++i) items << dialog.Speed->itemText(i);
    EXPECT_EQ(items, QStringList({"Very Slow", "Slow", "Moderate", "Fast", "Very Fast"}));
    for (TSpinEdit* edit : {dialog.Height, dialog.MinHeight}) {
        EXPECT_EQ(edit->minimum(), 0);
        EXPECT_EQ(edit->maximum(), 9999);
        EXPECT_EQ(edit->singleStep(), 1);
    }
    EXPECT_EQ(dialog.Model().PointCount(), 0);
    EXPECT_EQ(dialog.Model().PathType(), ptFlight);
}

TEST_F(DialogFixture, HintsOnTheFiveControlsOnly)
{
    EXPECT_EQ(dialog.Generate->toolTip(), "Generates flight path script");
    EXPECT_EQ(dialog.ResetPath->toolTip(), "Clears script and resets");
    EXPECT_EQ(dialog.Height->toolTip(), "Set height above terrain of path");
    EXPECT_EQ(dialog.MinHeight->toolTip(), "Set minimum height for path");
    EXPECT_EQ(dialog.Speed->toolTip(), "Set flight speed");
    // The casts give the braced list a single element type; pointers to different widget classes
    // would leave the loop's initializer list without one.
    for (QWidget* silent :
         {static_cast<QWidget*>(dialog.Save), static_cast<QWidget*>(dialog.Load), static_cast<QWidget*>(dialog.OkBtn),
          static_cast<QWidget*>(dialog.PathBox), static_cast<QWidget*>(dialog.FlightGraph)})
        EXPECT_TRUE(silent->toolTip().isEmpty()) << silent->metaObject()->className();
}

// Qt passes a parent's font on to its children, so the bold caption of GroupBox1 would also
// embolden the labels inside it. That is why Label5 and Label6 are among the controls that must
// stay regular.
TEST_F(DialogFixture, BoldOnlyOnCloseAndTheLegendCaption)
{
    EXPECT_TRUE(dialog.OkBtn->font().bold());
    EXPECT_TRUE(dialog.GroupBox1->font().bold());
    // pixelSize() returns -1 for a font sized in points, so this also requires the size to be set
    // in pixels, independent of the screen's resolution.
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    for (QWidget* regular : {static_cast<QWidget*>(dialog.Generate), static_cast<QWidget*>(dialog.ResetPath),
                             static_cast<QWidget*>(dialog.Save), static_cast<QWidget*>(dialog.Load),
                             static_cast<QWidget*>(dialog.GroupBox2), static_cast<QWidget*>(dialog.Height),
                             static_cast<QWidget*>(dialog.Speed), static_cast<QWidget*>(dialog.Label2),
                             static_cast<QWidget*>(dialog.Label5), static_cast<QWidget*>(dialog.Label6)})
        EXPECT_FALSE(regular->font().bold()) << regular->metaObject()->className();
}

TEST_F(DialogFixture, TabOrderRunsThroughTheCommandsThenTheParameters)
{
    // Tab skips disabled widgets, and these two start disabled. Without enabling them the walk
    // would miss two of its eight stops.
    dialog.Generate->setEnabled(true);
    dialog.Save->setEnabled(true);
    dialog.show();
    // Keyboard focus exists only in the active window. Without this call focusWidget() could be
    // null and the key clicks below would have no receiver.
    QApplication::setActiveWindow(&dialog);
    dialog.Generate->setFocus();
    // The walk starts on Generate, so the list begins with its successor and ends with Generate
    // itself, which proves that the chain closes into a ring.
    const QWidget* expected[] = {dialog.ResetPath, dialog.Save,  dialog.Load,  dialog.Height,
                                 dialog.MinHeight, dialog.Speed, dialog.OkBtn, dialog.Generate};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The climb goes from an inner line edit to the control that owns it: Tab onto Height
        // focuses its line edit, whose parent is Height, and there the loop ends. It also halts at
        // direct children of GroupBox2 or the dialog, so a wrong stop is reported as that control
        // and not as a container.
        QWidget* focus = QApplication::focusWidget();
        // The spin edits and the combo box give the focus to their line edits.
        while (focus && focus != next && focus->parentWidget() && focus->parentWidget() != dialog.GroupBox2 &&
               focus->parentWidget() != &dialog)
            focus = focus->parentWidget();
        EXPECT_EQ(focus, next);
    }
}

TEST_F(DialogFixture, EscapeDoesNothingAndEnterPressesOnlyTheFocusedButton)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // QDialog by default rejects on Escape, which would emit finished and hide the window. The
    // test checks both signs.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.Height->setFocus();
    QTest::keyClick(dialog.Height, Qt::Key_Escape);
    QTest::keyClick(dialog.Height, Qt::Key_Return);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dialog.isVisible());

    // Counting clicks shows that Return reached the focused button, while the dialog staying
    // visible shows that Close wasn't pressed in its place.
    QSignalSpy reset(dialog.ResetPath, &QPushButton::clicked);
    dialog.ResetPath->setFocus();
    QTest::keyClick(dialog.ResetPath, Qt::Key_Return);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(dialog.isVisible());

    dialog.OkBtn->setFocus();
    QTest::keyClick(dialog.OkBtn, Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
}

// Qt frames its default button; the dialog has none, at show time or once a button has lost the focus.
TEST_F(DialogFixture, NoButtonIsEverTheDefault)
{
    dialog.Generate->setEnabled(true);
    dialog.Save->setEnabled(true);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The order matters: focus goes to a button first and then to a text field, so the second
    // round covers a button that has just lost it. Qt treats an auto-default button as the default
    // while it is focused.
    for (QWidget* focus : {static_cast<QWidget*>(dialog.Save), static_cast<QWidget*>(dialog.Speed->lineEdit())}) {
        focus->setFocus();
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    }
}

TEST_F(DialogFixture, EnterInAParameterFieldPressesNoButton)
{
    // Every command enabled, as after a generation: Qt makes the first button after the focus at
    // show time (Save Script, after Reset) the dialog's default unless the dialog stops it.
    dialog.Generate->setEnabled(true);
    dialog.Save->setEnabled(true);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // QSignalSpy can be neither copied nor moved, so the vector holds it through a pointer.
    // Pairing it with its button lets a failure name the button pressed.
    std::vector<std::pair<QPushButton*, std::unique_ptr<QSignalSpy>>> clicks;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        clicks.emplace_back(button, std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    // Keys go to the inner line edits, since those hold the focus when a user types in the field.
    QWidget* fields[] = {dialog.Height->findChild<QLineEdit*>(), dialog.MinHeight->findChild<QLineEdit*>(),
                         dialog.Speed->lineEdit()};
    // Straight after show, and after a button had the focus and lost it to the field.
    for (QPushButton* before : {static_cast<QPushButton*>(nullptr), dialog.Save, dialog.Generate, dialog.OkBtn}) {
        for (QWidget* field : fields) {
            // Return is the main key and Enter the one on the keypad; Qt reports them as different
            // keys, so handling one doesn't cover the other. With four starting points and three
            // fields this makes 24 combinations.
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                SCOPED_TRACE(testing::Message() << field->parentWidget()->metaObject()->className() << " after "
                                                << (before ? before->text().toStdString() : "show") << " key " << key);
                // In the first round before is null and no button is focused, which keeps the
                // state that show() left. In later rounds the button must come first, so that it
                // loses the focus to the field.
                if (before) before->setFocus();
                field->setFocus();
                ASSERT_TRUE(field->hasFocus());
                QTest::keyClick(field, key);
                for (const auto& [button, spy] : clicks) {
                    EXPECT_EQ(spy->count(), 0) << button->text().toStdString();
                    // Clearing ties a stray click to the combination named in the trace. The
                    // finished spy isn't cleared, so one unwanted close would fail all later
                    // combinations too.
                    spy->clear();
                }
                EXPECT_EQ(finished.count(), 0);
            }
        }
    }
}

TEST_F(DialogFixture, CloseBoxAndCloseButtonEndTheDialog)
{
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.close();  // the window's close box
    EXPECT_EQ(finished.count(), 1);
    // Closing only hides the dialog, which is a member of the fixture, so it can be shown again.
    // The spy keeps counting across both rounds, hence 2 below.
    dialog.show();
    QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    EXPECT_EQ(finished.count(), 2);
}

// While the field has the focus its value is the plain integer in the text, even outside the
// range; text without one counts as 0. Leaving the field clamps to 0..9999. So "12000" reads 12000
// and then 9999, "-5" reads -5 and then 0, and "$1F4" is hexadecimal: 256 + 15 * 16 + 4 = 500.
TEST_F(DialogFixture, SpinEditsCountTheIntegerInTheirTextAndKeepTheirRange)
{
    struct Case {
        const char* typed;
        int whileTyping;
        int afterLeaving;
    } cases[] = {{"250", 250, 250},      {"junk", 0, 0}, {"", 0, 0},
                 {"12000", 12000, 9999}, {"-5", -5, 0},  {"$1F4", 500, 500}};
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    for (const Case& c : cases) {
        dialog.Height->setFocus();
        dialog.Height->findChild<QLineEdit*>()->setText(c.typed);
        EXPECT_EQ(dialog.HeightValue(), c.whileTyping) << c.typed;
        dialog.MinHeight->setFocus();  // leave the field
        EXPECT_EQ(dialog.HeightValue(), c.afterLeaving) << c.typed;
    }
    // Values set from code are clamped at once, without waiting for the focus to leave.
    dialog.SetHeightValue(20000);
    EXPECT_EQ(dialog.HeightValue(), 9999);
    dialog.SetMinHeightValue(-1);
    EXPECT_EQ(dialog.MinHeightValue(), 0);
    dialog.Height->setFocus();
    QTest::keyClick(dialog.Height, Qt::Key_Up);
    EXPECT_EQ(dialog.HeightValue(), 9999) << "stepping stays within the range";
}

// The step comes before the clamp: "20000" with Down gives 19999 and then 9999, where clamping
// first would give 9998. Likewise "-5" with Up gives -4 and then 0, not 1. The two cases at the
// limits of a 32-bit int need a step that doesn't wrap round. Page Up and Page Down move by one
// here, not by QSpinBox's usual ten.
TEST_F(DialogFixture, SpinEditsStepByOneFromTheIntegerInTheirTextThenClamp)
{
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* shown;
    } cases[] = {
        {"20000", Qt::Key_Down, "9999"},    {"-5", Qt::Key_Up, "0"},
        {"-5", Qt::Key_Down, "0"},          {"20000", Qt::Key_Up, "9999"},
        {"500", Qt::Key_Up, "501"},         {"500", Qt::Key_Down, "499"},
        {"500", Qt::Key_PageUp, "501"},     {"500", Qt::Key_PageDown, "499"},
        {"9995", Qt::Key_PageUp, "9996"},   {"0", Qt::Key_Down, "0"},
        {"9999", Qt::Key_Up, "9999"},       {"junk", Qt::Key_Up, "1"},
        {"$1F4", Qt::Key_Down, "499"},      {"2147483647", Qt::Key_Up, "9999"},
        {"-2147483648", Qt::Key_Down, "0"},
    };
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    for (TSpinEdit* edit : {dialog.Height, dialog.MinHeight}) {
        QLineEdit* line = edit->findChild<QLineEdit*>();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.typed << " key " << c.key);
            edit->setFocus();
            // The previous case's result is still in the field; selecting it makes the typed text
            // replace it.
            line->selectAll();
            QTest::keyClicks(line, c.typed);
            // Confirms that the field accepted each character. A stock QSpinBox validator would
            // refuse "junk", and the step would then start from some other text.
            ASSERT_EQ(line->text().toStdString(), c.typed);
            QTest::keyClick(line, c.key);
            EXPECT_EQ(line->text().toStdString(), c.shown);
            EXPECT_EQ(edit->Value(), QString(c.shown).toInt());
            dialog.ResetPath->setFocus();  // leaving changes nothing more
            EXPECT_EQ(line->text().toStdString(), c.shown);
        }
    }
}

TEST_F(DialogFixture, SpinEditArrowButtonsStepFromTheText)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QLineEdit* line = dialog.Height->findChild<QLineEdit*>();
    QStyleOptionSpinBox option;
    // initFrom() fills in only the general part of the option, such as state and rectangle. The
    // style also needs the spin box fields set below to place the arrows.
    option.initFrom(dialog.Height);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.frame = true;
    // The rectangle comes back in the spin edit's own coordinates, which is what mouseClick()
    // expects for its position.
    const QRect up =
        dialog.Height->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, dialog.Height);
    const QRect down =
        dialog.Height->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, dialog.Height);
    // The centre of an invalid rectangle would send the click to an arbitrary place.
    ASSERT_TRUE(up.isValid() && down.isValid());

    dialog.Height->setFocus();
    line->selectAll();
    QTest::keyClicks(line, "20000");
    QTest::mouseClick(dialog.Height, Qt::LeftButton, Qt::NoModifier, down.center());
    EXPECT_EQ(line->text().toStdString(), "9999");
    line->selectAll();
    QTest::keyClicks(line, "-5");
    QTest::mouseClick(dialog.Height, Qt::LeftButton, Qt::NoModifier, up.center());
    EXPECT_EQ(line->text().toStdString(), "0");
}

// An editable QComboBox by default completes typed text from its items, ignoring case, and can
// swap it for the matching item. The cases provoke this with other capitals ("fast"), prefixes
// ("f", "Very F") and a trailing space ("Fast ").
TEST_F(DialogFixture, SpeedKeepsTheTextExactlyAsTypedWhenTheFocusLeaves)
{
    // How the user leaves the box after typing.
    enum class Leave { Tab, Return, Click };
    struct Case {
        const char* typed;
        Leave leave;
    } cases[] = {
        {"fast", Leave::Tab},        {"fast", Leave::Return}, {"fast", Leave::Click},    {"slow", Leave::Tab},
        {"very slow", Leave::Click}, {"f", Leave::Tab},       {"Very F", Leave::Return}, {"MODERATE", Leave::Click},
        {"Fast", Leave::Tab},        {"mod", Leave::Return},  {"Fast ", Leave::Tab},
    };
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QLineEdit* line = dialog.Speed->lineEdit();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.typed << "', leaving by " << static_cast<int>(c.leave));
        QTest::mouseClick(line, Qt::LeftButton);  // into the box
        ASSERT_TRUE(line->hasFocus());
        line->selectAll();
        QTest::keyClicks(line, c.typed);
        EXPECT_EQ(line->text().toStdString(), c.typed) << "nothing completed while typing";
        switch (c.leave) {
        case Leave::Tab: QTest::keyClick(line, Qt::Key_Tab); break;
        case Leave::Return: QTest::keyClick(line, Qt::Key_Return); break;
        // The click also runs a reset, so this case requires the typed speed to survive that as
        // well.
        case Leave::Click: QTest::mouseClick(dialog.ResetPath, Qt::LeftButton); break;
        }
        // Return leaves the focus in the line edit. For that case the real departure is the
        // setFocus() on Height below, after which the text is compared again.
        if (c.leave != Leave::Return) {
            EXPECT_FALSE(line->hasFocus());
        }
        EXPECT_EQ(dialog.SpeedText(), c.typed);
        EXPECT_EQ(dialog.Speed->count(), 5);
        dialog.Height->setFocus();
        EXPECT_EQ(dialog.SpeedText(), c.typed);
    }
}

TEST_F(DialogFixture, SpeedKeepsALoadedTextWhenTheUserClicksInAndLeaves)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QLineEdit* line = dialog.Speed->lineEdit();
    for (const char* loaded : {"fast", "slow", "very fast", "Moderate", "warp"}) {
        SCOPED_TRACE(loaded);
        // Sets the text without keystrokes, as opposed to the typed cases above. "Moderate" equals
        // an item, "warp" matches none, and the others differ from an item only in capitals.
        dialog.SetSpeedText(loaded);
        QTest::mouseClick(line, Qt::LeftButton);
        ASSERT_TRUE(line->hasFocus());
        // End moves the cursor without changing the text, so the box has handled a key but has
        // nothing new to take over.
        QTest::keyClick(line, Qt::Key_End);
        QTest::keyClick(line, Qt::Key_Tab);
        EXPECT_EQ(dialog.SpeedText(), loaded);
        QTest::mouseClick(line, Qt::LeftButton);
        QTest::keyClick(line, Qt::Key_Return);
        QTest::mouseClick(dialog.ResetPath, Qt::LeftButton);
        EXPECT_EQ(dialog.SpeedText(), loaded);
        EXPECT_EQ(dialog.Speed->count(), 5);
    }
}

TEST_F(DialogFixture, SpeedChosenFromTheListTakesTheItemsText)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Starts from a text that differs from "Fast" only in case, so the result below can come only
    // from the item chosen.
    dialog.SetSpeedText("fast");
    dialog.Speed->showPopup();
    QAbstractItemView* list = dialog.Speed->view();
    ASSERT_TRUE(list->isVisible());
    // This only moves the highlight in the popup; the key press that follows makes the choice and
    // closes the list.
    list->setCurrentIndex(list->model()->index(4, 0));  // "Very Fast"
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(dialog.SpeedText(), "Very Fast");

    dialog.Speed->showPopup();
    list->setCurrentIndex(list->model()->index(1, 0));  // "Slow"
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(dialog.SpeedText(), "Slow");
    EXPECT_EQ(dialog.Speed->count(), 5);
}

TEST_F(DialogFixture, SpeedTakesAnyTypedTextWithoutAddingItems)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.Speed->setFocus();
    dialog.Speed->lineEdit()->selectAll();
    QTest::keyClicks(dialog.Speed->lineEdit(), "warp nine");
    // By default Return makes an editable QComboBox append unknown text as a new item, which would
    // raise the count to 6.
    QTest::keyClick(dialog.Speed->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.SpeedText(), "warp nine");
    EXPECT_EQ(dialog.Speed->count(), 5);
}
