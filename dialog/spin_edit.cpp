#include "dialog/spin_edit.h"

#include <QLineEdit>
#include <algorithm>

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
