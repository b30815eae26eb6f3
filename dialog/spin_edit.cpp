#include "dialog/spin_edit.h"

#include <QLineEdit>
#include <QStyle>
#include <algorithm>
#include <cstdint>

#include "util/number_text.h"

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent)
{
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Leaving the field shows the value it counts as, within the range.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { SetValue(Value()); });
}

int TSpinEdit::Value() const
{
    return ReadInteger(lineEdit()->text().toStdString(), minimum());
}

void TSpinEdit::SetValue(int value)
{
    setValue(std::clamp(value, minimum(), maximum()));
    lineEdit()->setText(textFromValue(this->value()));
}

int TSpinEdit::SteppedValue(int direction) const
{
    // In 64 bits: the text may hold the largest or smallest int.
    const int64_t stepped = int64_t{Value()} + int64_t{direction} * singleStep();
    return static_cast<int>(std::clamp<int64_t>(stepped, minimum(), maximum()));
}

void TSpinEdit::stepBy(int steps)
{
    if (steps == 0) return;
    // QAbstractSpinBox asks for ten steps on Page Up and Page Down (and with the wheel's step
    // modifier); a step here is always one.
    SetValue(SteppedValue(steps > 0 ? 1 : -1));
    if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this)) selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    if (isReadOnly()) return StepNone;
    const QString text = lineEdit()->text();
    StepEnabled enabled = StepNone;
    if (textFromValue(SteppedValue(1)) != text) enabled |= StepUpEnabled;
    if (textFromValue(SteppedValue(-1)) != text) enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State TSpinEdit::validate(QString&, int&) const
{
    return QValidator::Acceptable;  // any text may be typed; it counts as the minimum until it reads as an integer
}

int TSpinEdit::valueFromText(const QString& text) const
{
    return std::clamp(ReadInteger(text.toStdString(), minimum()), minimum(), maximum());
}

void TSpinEdit::fixup(QString& input) const
{
    input = textFromValue(valueFromText(input));
}
