// An integer spin edit: the value is the integer in its text, text that does not read as one gives the
// minimum, and values set by the program, stepped or left behind are brought within the range.
#pragma once

#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The integer now in the text (not yet brought within the range while the user types).
    int Value() const;
    // Brought within the range.
    void SetValue(int value);

    // One step of singleStep up (steps > 0) or down from the integer in the text, then brought within
    // the range: the arrows, the arrow keys, Page Up and Page Down and the wheel all step by one.
    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
    // A step is offered whenever it would change the text.
    StepEnabled stepEnabled() const override;

private:
    int SteppedValue(int direction) const;
};
